# Warnings for the project's own targets: call pricewren_warnings(target).
function(pricewren_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(PRICEWREN_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
