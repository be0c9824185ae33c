# Common compile flags for every target of the project.
add_library(reelwright_flags INTERFACE)
target_compile_options(reelwright_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(REELWRIGHT_WERROR)
  target_compile_options(reelwright_flags INTERFACE -Werror)
endif()
# Debug information. Every test program links most of the player statically, so full debug
# information copied into each executable costs gigabytes of disk. The ordinary build keeps it in
# one .dwo file per object (gdb finds them there) and compresses what stays in the executables (the
# name indexes of split DWARF). The sanitizer builds need file and line in their reports, which
# their symbolizer reads only from the executable: they keep line tables alone, compressed.
set(reelwright_with_debug $<CONFIG:Debug,RelWithDebInfo>)
if(REELWRIGHT_SANITIZE OR REELWRIGHT_TSAN)
  add_compile_options($<${reelwright_with_debug}:-g1> $<${reelwright_with_debug}:-gz>)
  add_link_options($<${reelwright_with_debug}:-gz>)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options($<${reelwright_with_debug}:-gsplit-dwarf> $<${reelwright_with_debug}:-gz>)
  add_link_options($<${reelwright_with_debug}:-gz>)
endif()
if(REELWRIGHT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(REELWRIGHT_TSAN)
  if(REELWRIGHT_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer need separate builds")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
