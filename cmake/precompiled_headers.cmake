# Precompiled headers for the targets whose files spend much of their compile time parsing the
# same large library headers: Boost.Asio and Beast, nlohmann/json, fmt and GoogleTest.
# Only those libraries' headers go in, named as <...>, so that the header CMake generates reads
# the same in every clone: ccache then finds the precompiled header, and the files compiled with
# it, in the cache that another clone filled. Configure with CMAKE_DISABLE_PRECOMPILE_HEADERS=ON
# to build without them, e.g. to check that each file includes what it uses.

set(smsotp_pch_asio <boost/asio/io_context.hpp> <boost/asio/ip/tcp.hpp> <boost/asio/co_spawn.hpp>
  <boost/asio/use_awaitable.hpp>)
set(smsotp_pch_beast <boost/beast/http.hpp> <boost/beast/core/flat_buffer.hpp>
  <boost/beast/core/tcp_stream.hpp>)
set(smsotp_pch_json <nlohmann/json.hpp>)
set(smsotp_pch_fmt <fmt/format.h>)
set(smsotp_pch_gtest <gtest/gtest.h> <gmock/gmock.h>)

# Precompiles the headers of the groups named (asio, beast, json, fmt, gtest) for `target`.
function(smsotp_precompile target)
  set(headers)
  foreach(group IN LISTS ARGN)
    if(NOT DEFINED smsotp_pch_${group})
      message(FATAL_ERROR "smsotp_precompile(${target}): no header group \"${group}\"")
    endif()
    list(APPEND headers ${smsotp_pch_${group}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  target_compile_options(${target} PRIVATE ${SMSOTP_GCC12_PCH_WARNING_OPTIONS})
  if(SMSOTP_CCACHE)
    # ccache reads a GCC precompiled header only through the marker this leaves in the
    # preprocessed file; clang's must not record the headers' times, which differ between clones.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-fpch-preprocess>
      "$<$<COMPILE_LANG_AND_ID:CXX,Clang>:SHELL:-Xclang -fno-pch-timestamp>")
  endif()
endfunction()
