# smsotp runs once per message, often from scripts, so its start-up weighs as much as its send.
# Every shared library costs the dynamic loader its symbol lookups and relocations at each
# start: smsotp links libstdc++ and libgcc statically (OpenSSL stays shared, so that the
# system's security updates reach it), and Boost.Stacktrace with its libbacktrace is a static
# library too, whose code is only paged in when a backtrace is printed. Sanitizer and fuzzer
# builds keep the shared runtime their instrumentation expects.
# The relative relocations of a position-independent executable are packed (DT_RELR, glibc 2.36
# and later), which shrinks what the loader reads at each start, and every symbol is bound at
# start, so that the relocated data can be made read-only before main.
if(TARGET smsotp AND NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT SMSOTP_SANITIZE
   AND NOT SMSOTP_FUZZ)
  target_link_options(smsotp PRIVATE -static-libstdc++ -static-libgcc -Wl,-O1 -Wl,--as-needed
    -Wl,-z,now)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -Wl,-z,pack-relative-relocs SMSOTP_LINKER_PACKS_RELOCATIONS)
  if(SMSOTP_LINKER_PACKS_RELOCATIONS)
    target_link_options(smsotp PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endif()
