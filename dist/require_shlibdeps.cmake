# Run by CPack before it builds the package: the package's library
# dependencies come from dpkg-shlibdeps (package dpkg-dev), and CPack leaves
# them out silently when it is missing.
find_program(SPLICORA_SHLIBDEPS dpkg-shlibdeps)
if(NOT SPLICORA_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps was not found (install dpkg-dev, or run "
                      "scripts/deps.sh run): without it the package would lack its "
                      "library dependencies")
endif()
