# Warnings are errors everywhere in our own code.
set(ORLU_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wnull-dereference -Werror)

if(ORLU_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(orlu_strict target)
  target_compile_options(${target} PRIVATE ${ORLU_WARNING_FLAGS})
endfunction()
