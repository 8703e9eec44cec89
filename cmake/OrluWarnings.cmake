# Warnings are errors everywhere in our own code.
set(ORLU_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Werror)
# GCC 12 reports false -Wrestrict overlaps inside std::string concatenation at -O2 (GCC bug
# 105329); the warning stays on for other compilers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ORLU_WARNING_FLAGS -Wno-restrict)
endif()

if(ORLU_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(orlu_strict target)
  target_compile_options(${target} PRIVATE ${ORLU_WARNING_FLAGS})
endfunction()
