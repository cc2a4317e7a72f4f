add_library(orbel_options INTERFACE)
target_compile_options(orbel_options INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
  $<$<CXX_COMPILER_ID:GNU>:-fcoroutines>)
target_compile_definitions(orbel_options INTERFACE
  QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)

if(ORBEL_SANITIZE)
  target_compile_options(orbel_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(orbel_options INTERFACE -fsanitize=address,undefined)
endif()

if(ORBEL_FUZZ)
  # clang 14 cannot emit the function-type check in coroutine frames ("Cannot represent a
  # difference across sections"), so that one check is left out of the fuzz build.
  target_compile_options(orbel_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                 -fno-sanitize=function)
  target_link_options(orbel_options INTERFACE -fsanitize=address,undefined)
endif()
