# The libraries of a Windows build. Debian packages none of them for MinGW, so the header-only
# ones come from the Linux packages' header folders, seen through a folder of links that holds
# only those (the rest of /usr/include must stay out of a Windows build), and GoogleTest is
# built from its Debian source package.

set(windows_headers ${CMAKE_BINARY_DIR}/system-headers)
foreach(folder boost fmt nlohmann)
  if(NOT IS_DIRECTORY /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/setup")
  endif()
  file(MAKE_DIRECTORY ${windows_headers})
  file(CREATE_LINK /usr/include/${folder} ${windows_headers}/${folder} SYMBOLIC)
endforeach()

add_library(Boost::headers INTERFACE IMPORTED GLOBAL)
target_include_directories(Boost::headers SYSTEM INTERFACE ${windows_headers})
# Asio and the program's own Windows code want Windows 10's API set.
target_compile_definitions(Boost::headers INTERFACE _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN
  NOMINMAX)
target_link_libraries(Boost::headers INTERFACE ws2_32 mswsock)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${windows_headers})

add_library(fmt::fmt-header-only INTERFACE IMPORTED GLOBAL)
target_include_directories(fmt::fmt-header-only SYSTEM INTERFACE ${windows_headers})
target_compile_definitions(fmt::fmt-header-only INTERFACE FMT_HEADER_ONLY)

if(SMSOTP_TESTS)
  set(googletest_source /usr/src/googletest)
  if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
    message(FATAL_ERROR "${googletest_source} is missing: run scripts/setup")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
