# A release build is hardened as Debian's own packages are (the flags of
# dpkg-buildflags: fortified functions, stack protection, read-only
# relocations bound at start, a position-independent program), unless the
# user gives compiler or linker flags of their own.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT EMSCRIPTEN)
  if(CMAKE_CXX_FLAGS STREQUAL "")
    include(CheckCXXCompilerFlag)
    add_compile_definitions(_FORTIFY_SOURCE=2)
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
    # Where the target has them (x86 has both).
    foreach(flag -fstack-clash-protection -fcf-protection)
      string(MAKE_C_IDENTIFIER "LITPACK_HAS${flag}" known)
      check_cxx_compiler_flag(${flag} ${known})
      if(${known})
        add_compile_options(${flag})
      endif()
    endforeach()
  endif()
  if(CMAKE_EXE_LINKER_FLAGS STREQUAL "")
    add_link_options(-Wl,-z,relro -Wl,-z,now)
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
