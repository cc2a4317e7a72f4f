# Every dependency comes from Debian packages (see scripts/lib/packages.sh).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Network Concurrent Bluetooth)
if(ORBEL_APP)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
endif()
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(nlohmann_json 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SERIALPORT REQUIRED IMPORTED_TARGET libserialport)
# polyclipping's .pc file carries an empty version; ask for the module only.
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
if(ORBEL_TESTS)
  find_package(GTest REQUIRED)
  # QTest drives the screens in widget tests.
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  include(GoogleTest)
  # QTest drives the widget tests (clicks, keys, QTRY_*); it ships with qt6-base-dev.
  if(ORBEL_APP)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  endif()
endif()
if(ORBEL_BENCH)
  find_package(benchmark REQUIRED)
endif()
