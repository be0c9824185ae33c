# Common compile flags for every target of the project.
add_library(reelwright_flags INTERFACE)
target_compile_options(reelwright_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(REELWRIGHT_WERROR)
  target_compile_options(reelwright_flags INTERFACE -Werror)
endif()
if(REELWRIGHT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
