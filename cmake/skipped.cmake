# What this system cannot build or run, said once at the end of the configure,
# in one line with the packages that bring it, or where it comes from when no
# package does: litpack_skip("what (package)")
# notes a part, litpack_say_skipped() says them all.
function(litpack_skip what)
  set_property(GLOBAL APPEND PROPERTY LITPACK_SKIPPED "${what}")
endfunction()

function(litpack_say_skipped)
  get_property(skipped GLOBAL PROPERTY LITPACK_SKIPPED)
  if(skipped)
    list(JOIN skipped ", " skipped)
    message(NOTICE "Skipping ${skipped}; tools/install-deps installs the packages named.")
  endif()
endfunction()
