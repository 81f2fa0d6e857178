# How the tree's own code is compiled and linked: warnings (errors with
# LITPACK_WERROR), the sanitizers in the sanitized tree, and in a release
# build the hardening of Debian's own packages. Each is an interface library
# that every target the tree builds links (litpack_link_build_flags, at the end
# of the top-level CMakeLists.txt), so the flags are the targets' own and
# reach no other code the configure compiles.

add_library(litpack_warnings INTERFACE)
target_compile_options(litpack_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wimplicit-fallthrough)
# GCC 12 warns wrongly about std::string's operator+ when it inlines it (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(litpack_warnings INTERFACE -Wno-restrict)
endif()
if(LITPACK_WERROR)
  target_compile_options(litpack_warnings INTERFACE -Werror)
endif()

add_library(litpack_sanitizers INTERFACE)
if(LITPACK_SANITIZE)
  target_compile_options(litpack_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(litpack_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# The flags of dpkg-buildflags: fortified functions, stack protection,
# read-only relocations bound at start, a position-independent program;
# unless the user gives compiler or linker flags of their own.
add_library(litpack_hardening INTERFACE)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT EMSCRIPTEN)
  if(CMAKE_CXX_FLAGS STREQUAL "")
    include(CheckCXXCompilerFlag)
    target_compile_definitions(litpack_hardening INTERFACE _FORTIFY_SOURCE=2)
    target_compile_options(litpack_hardening INTERFACE
      -fstack-protector-strong -Wformat -Werror=format-security)
    # Where the target has them (x86 has both).
    foreach(flag -fstack-clash-protection -fcf-protection)
      string(MAKE_C_IDENTIFIER "LITPACK_HAS${flag}" known)
      check_cxx_compiler_flag(${flag} ${known})
      if(${known})
        target_compile_options(litpack_hardening INTERFACE ${flag})
      endif()
    endforeach()
  endif()
  if(CMAKE_EXE_LINKER_FLAGS STREQUAL "")
    target_link_options(litpack_hardening INTERFACE -Wl,-z,relro -Wl,-z,now)
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

# Links the three above into every target built in `directory` and below.
function(litpack_link_build_flags directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(INTERFACE_LIBRARY|UTILITY)$")
      target_link_libraries(${target} PRIVATE litpack_hardening litpack_warnings litpack_sanitizers)
    endif()
  endforeach()
  get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    litpack_link_build_flags(${child})
  endforeach()
endfunction()
