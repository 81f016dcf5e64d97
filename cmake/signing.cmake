# Authenticode signatures of the Windows programs (osslsigncode). The launcher starts, and the
# updater installs, only programs signed by the publisher that signed themselves: every program
# that plays one of those parts in the tests is signed here too.
#
# The shipping programs (qo_sign) are signed the studio's way, one of:
#   QO_SIGN_PKCS12 with QO_SIGN_PASSWORD_FILE             a PKCS#12 file
#   QO_SIGN_CERT with QO_SIGN_KEY                         PEM files
#   QO_SIGN_PKCS11_MODULE with QO_SIGN_PKCS11_KEY         a hardware token (osslsigncode's PKCS#11
#     options), the certificate from QO_SIGN_PKCS11_CERT on the token or QO_SIGN_CERT, the PIN
#     from QO_SIGN_PASSWORD_FILE, QO_SIGN_PKCS11_ENGINE when osslsigncode needs an engine for it
#   QO_SIGN_COMMAND                                       the studio's own command (a signing
#     service's client): run with the file's path added last, it signs that file in place
# Without any, a test publisher certificate made in the build tree. The test programs (qo_sign_test)
# always get the test publisher's signature: a studio's certificate never signs a test program.
# <build>/sign-program FILE... signs as qo_sign does: the way to sign a player built elsewhere.
set(QO_SIGN_PKCS12 "" CACHE FILEPATH "Signing: PKCS#12 file with the publisher's certificate and key")
set(QO_SIGN_PASSWORD_FILE "" CACHE FILEPATH "Signing: file holding the PKCS#12 password or the token's PIN")
set(QO_SIGN_CERT "" CACHE FILEPATH "Signing: PEM certificate (chain) of the publisher")
set(QO_SIGN_KEY "" CACHE FILEPATH "Signing: PEM private key of the publisher")
set(QO_SIGN_PKCS11_MODULE "" CACHE FILEPATH "Signing: PKCS#11 module of the token that holds the publisher's key")
set(QO_SIGN_PKCS11_ENGINE "" CACHE FILEPATH "Signing: OpenSSL engine for the PKCS#11 module (empty: none)")
set(QO_SIGN_PKCS11_KEY "" CACHE STRING "Signing: PKCS#11 URI of the publisher's key on the token")
set(QO_SIGN_PKCS11_CERT "" CACHE STRING "Signing: PKCS#11 URI of the publisher's certificate on the token")
set(QO_SIGN_COMMAND "" CACHE STRING "Signing: the studio's command that signs one file in place (its path added last)")
set(QO_SIGN_TIMESTAMP_URL "" CACHE STRING "Signing: RFC 3161 timestamp server (empty: no timestamp)")

find_program(QO_OSSLSIGNCODE osslsigncode REQUIRED)
find_program(QO_OPENSSL openssl REQUIRED)

set(QO_SIGNING_DIR ${CMAKE_BINARY_DIR}/signing)
file(MAKE_DIRECTORY ${QO_SIGNING_DIR})

# The test certificates, once per build tree (tools/test_certificates.py says which). Never
# shipped: their names say so. The default test publisher is issued by a test root that only the
# Wine tests' prefix trusts. A release tree has no test program to sign and makes none.
function(qo_test_sign_args variable stem)
  set(${variable} -certs ${QO_SIGNING_DIR}/${stem}.crt.pem -key ${QO_SIGNING_DIR}/${stem}.key.pem -h sha256
      PARENT_SCOPE)
endfunction()
if(NOT QO_RELEASE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/test_certificates.py ${QO_SIGNING_DIR}
                  RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "tools/test_certificates.py could not make the test certificates in ${QO_SIGNING_DIR}")
  endif()
  qo_test_sign_args(QO_TEST_SIGN_ARGS test_publisher)
  set(QO_TEST_VERIFY_CA ${QO_SIGNING_DIR}/test_root.crt.pem)
  # Another publisher, for the tests of programs that someone else signed.
  qo_test_sign_args(QO_TEST_OTHER_SIGN_ARGS test_other_publisher)
endif()

# The studio's other names, for the time a second subject signs beside the first (a change of
# legal name or of certificate authority): "<organisation>|<common name>" each, as Windows shows
# the certificate's subject. Under a chain the machine trusts, a signer named so passes like the
# signer of the checking program. None by default.
set(QO_PUBLISHER_EXTRA_IDENTITIES "" CACHE STRING
    "Signing: other publisher identities, \"<organisation>|<common name>\" separated by ;")

set(qo_sign_ways "")
if(QO_SIGN_PKCS12)
  list(APPEND qo_sign_ways "QO_SIGN_PKCS12")
endif()
if(QO_SIGN_PKCS11_MODULE OR QO_SIGN_PKCS11_KEY OR QO_SIGN_PKCS11_CERT OR QO_SIGN_PKCS11_ENGINE)
  list(APPEND qo_sign_ways "QO_SIGN_PKCS11_*")
elseif(QO_SIGN_CERT OR QO_SIGN_KEY)
  list(APPEND qo_sign_ways "QO_SIGN_CERT/QO_SIGN_KEY")
endif()
if(QO_SIGN_COMMAND)
  list(APPEND qo_sign_ways "QO_SIGN_COMMAND")
endif()
list(LENGTH qo_sign_ways qo_sign_way_count)
if(qo_sign_way_count GREATER 1)
  message(FATAL_ERROR "Signing: set one way to sign, not ${qo_sign_ways}")
endif()

# QO_SIGN_ARGS: osslsigncode's arguments for the studio's way (none with a command);
# QO_SIGN_VERIFY_CA: what the programs_signed test checks them against (empty: the system's CAs).
set(QO_SIGN_VERIFY_CA "")
set(qo_sign_checked_cert "")
if(QO_SIGN_PKCS12)
  if(NOT QO_SIGN_PASSWORD_FILE)
    message(FATAL_ERROR "QO_SIGN_PKCS12 needs QO_SIGN_PASSWORD_FILE")
  endif()
  set(QO_SIGN_ARGS -pkcs12 ${QO_SIGN_PKCS12} -readpass ${QO_SIGN_PASSWORD_FILE})
elseif(qo_sign_ways STREQUAL "QO_SIGN_PKCS11_*")
  if(NOT QO_SIGN_PKCS11_MODULE OR NOT QO_SIGN_PKCS11_KEY)
    message(FATAL_ERROR "Signing from a token needs QO_SIGN_PKCS11_MODULE and QO_SIGN_PKCS11_KEY")
  endif()
  # Build logs and the CMake cache keep every argument: the PIN comes from a file only.
  if("${QO_SIGN_PKCS11_KEY} ${QO_SIGN_PKCS11_CERT}" MATCHES "pin-value")
    message(FATAL_ERROR "Signing: keep the token's PIN out of the PKCS#11 URIs; put it in QO_SIGN_PASSWORD_FILE")
  endif()
  # A PKCS#11 URI separates its attributes with ';', which is CMake's list separator: each URI
  # stays one argument.
  string(REPLACE ";" "<qo-semicolon>" qo_pkcs11_key "${QO_SIGN_PKCS11_KEY}")
  string(REPLACE ";" "<qo-semicolon>" qo_pkcs11_cert "${QO_SIGN_PKCS11_CERT}")
  set(QO_SIGN_ARGS)
  if(QO_SIGN_PKCS11_ENGINE)
    list(APPEND QO_SIGN_ARGS -pkcs11engine ${QO_SIGN_PKCS11_ENGINE})
  endif()
  list(APPEND QO_SIGN_ARGS -pkcs11module ${QO_SIGN_PKCS11_MODULE})
  if(QO_SIGN_PKCS11_CERT AND QO_SIGN_CERT)
    message(FATAL_ERROR "Signing from a token: the certificate from QO_SIGN_PKCS11_CERT or QO_SIGN_CERT, not both")
  elseif(QO_SIGN_PKCS11_CERT)
    list(APPEND QO_SIGN_ARGS -pkcs11cert ${qo_pkcs11_cert})
  elseif(QO_SIGN_CERT)
    list(APPEND QO_SIGN_ARGS -certs ${QO_SIGN_CERT})
    set(QO_SIGN_VERIFY_CA ${QO_SIGN_CERT})
    set(qo_sign_checked_cert ${QO_SIGN_CERT})
  else()
    message(FATAL_ERROR "Signing from a token needs the certificate: QO_SIGN_PKCS11_CERT or QO_SIGN_CERT")
  endif()
  list(APPEND QO_SIGN_ARGS -key ${qo_pkcs11_key})
  if(QO_SIGN_PASSWORD_FILE)
    list(APPEND QO_SIGN_ARGS -readpass ${QO_SIGN_PASSWORD_FILE})
  endif()
elseif(QO_SIGN_CERT OR QO_SIGN_KEY)
  if(NOT QO_SIGN_CERT OR NOT QO_SIGN_KEY)
    message(FATAL_ERROR "QO_SIGN_CERT and QO_SIGN_KEY go together")
  endif()
  set(QO_SIGN_ARGS -certs ${QO_SIGN_CERT} -key ${QO_SIGN_KEY})
  set(QO_SIGN_VERIFY_CA ${QO_SIGN_CERT})
  set(qo_sign_checked_cert ${QO_SIGN_CERT})
elseif(QO_SIGN_COMMAND)
  set(QO_SIGN_ARGS)
  if(QO_SIGN_TIMESTAMP_URL)
    message(FATAL_ERROR "Signing: QO_SIGN_COMMAND timestamps as the studio's command does; QO_SIGN_TIMESTAMP_URL is for osslsigncode")
  endif()
elseif(QO_RELEASE)
  qo_release_needs("no studio certificate, the test certificate would sign: set QO_SIGN_PKCS12, QO_SIGN_CERT and QO_SIGN_KEY, QO_SIGN_PKCS11_MODULE and QO_SIGN_PKCS11_KEY, or QO_SIGN_COMMAND")
else()
  set(QO_SIGN_ARGS -certs ${QO_SIGNING_DIR}/test_publisher.crt.pem -key ${QO_SIGNING_DIR}/test_publisher.key.pem)
  set(QO_SIGN_VERIFY_CA ${QO_TEST_VERIFY_CA})
endif()
if(NOT QO_SIGN_COMMAND)
  list(APPEND QO_SIGN_ARGS -h sha256)
  if(QO_SIGN_TIMESTAMP_URL)
    list(APPEND QO_SIGN_ARGS -ts ${QO_SIGN_TIMESTAMP_URL})
  elseif(QO_RELEASE)
    qo_release_needs("no timestamp server: set QO_SIGN_TIMESTAMP_URL (unstamped signatures stop passing the day the certificate expires)")
  endif()
endif()

# A release must not carry a test certificate under a studio setting either (the build tree's
# own test certificates say "TEST ONLY" in their subject).
if(QO_RELEASE AND (qo_sign_checked_cert OR QO_SIGN_PKCS12))
  if(QO_SIGN_PKCS12)
    execute_process(COMMAND ${QO_OPENSSL} pkcs12 -in ${QO_SIGN_PKCS12} -passin file:${QO_SIGN_PASSWORD_FILE} -nokeys
                    OUTPUT_VARIABLE qo_sign_subjects ERROR_QUIET)
  else()
    execute_process(COMMAND ${QO_OPENSSL} x509 -noout -subject -in ${qo_sign_checked_cert}
                    OUTPUT_VARIABLE qo_sign_subjects ERROR_QUIET)
  endif()
  if(qo_sign_subjects MATCHES "TEST ONLY")
    qo_release_needs("the signing certificate is a test certificate (\"TEST ONLY\" in its subject): set the studio's own")
  endif()
endif()

# One word per element, quoted for bash.
function(qo_shell_words out_var)
  set(words "")
  foreach(word IN LISTS ARGN)
    string(REPLACE "'" "'\\''" word "${word}")
    string(REPLACE "<qo-semicolon>" ";" word "${word}")
    string(APPEND words " '${word}'")
  endforeach()
  string(STRIP "${words}" words)
  set(${out_var} "${words}" PARENT_SCOPE)
endfunction()

# <build>/sign-program: signs each file named, in place, the way of the settings above.
set(QO_SIGN_PROGRAM ${CMAKE_BINARY_DIR}/sign-program)
if(QO_SIGN_COMMAND)
  qo_shell_words(qo_sign_step ${QO_SIGN_COMMAND})
  set(qo_sign_step "${qo_sign_step} \"$file\"")
  set(qo_sign_way "the studio's command")
elseif(QO_SIGN_ARGS)
  qo_shell_words(qo_sign_step ${QO_OSSLSIGNCODE} sign ${QO_SIGN_ARGS} -n "Quelto Player")
  set(qo_sign_step "rm -f \"$file.signed\"\n  ${qo_sign_step} -in \"$file\" -out \"$file.signed\"\n  mv -f \"$file.signed\" \"$file\"")
  if(qo_sign_ways)
    set(qo_sign_way "${qo_sign_ways}")
  else()
    set(qo_sign_way "the test publisher certificate of this build tree")
  endif()
else()
  set(qo_sign_step "echo \"sign-program: no way to sign is set\" >&2; exit 1")
  set(qo_sign_way "none")
endif()
file(CONFIGURE OUTPUT ${QO_SIGN_PROGRAM} @ONLY CONTENT [[#!/usr/bin/env bash
# Signs each Windows program named, in place, as this build tree signs its own
# (cmake/signing.cmake wrote this file; signing with: @qo_sign_way@).
#   sign-program FILE...
set -eu
[ $# -gt 0 ] || { echo "usage: sign-program FILE..." >&2; exit 2; }
for file in "$@"; do
  @qo_sign_step@
done
]])
file(CHMOD ${QO_SIGN_PROGRAM} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Signs the target's file after its link (and after every step added before this call, which
# may change the image), through sign-program; a change of the way to sign links it again.
function(qo_sign target)
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${QO_SIGN_PROGRAM} $<TARGET_FILE:${target}> VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QO_SIGN_PROGRAM})
endfunction()

# A test program: always the test publisher's signature, whoever signs the shipping programs.
function(qo_sign_test target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${QO_OSSLSIGNCODE} sign ${QO_TEST_SIGN_ARGS} -n "Quelto Player" -in $<TARGET_FILE:${target}> -out $<TARGET_FILE:${target}>.signed
    COMMAND ${CMAKE_COMMAND} -E rename $<TARGET_FILE:${target}>.signed $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# osslsigncode answers a timestamp request itself from 2.6 on (-TSA-certs); the expired test
# certificate's timestamped copy needs it, and is left out with older versions.
execute_process(COMMAND ${QO_OSSLSIGNCODE} -h OUTPUT_VARIABLE signing_help ERROR_VARIABLE signing_help)
string(FIND "${signing_help}" "-TSA-certs" tsa_at)
if(tsa_at EQUAL -1)
  set(QO_TEST_OWN_TIMESTAMPS OFF)
  message(STATUS "osslsigncode makes no timestamps itself: no timestamped test copies")
else()
  set(QO_TEST_OWN_TIMESTAMPS ON)
endif()

# Copies of a signed program for the tests, in bin/publisher_fixtures/: <stem>_other.exe signed by
# another publisher, <stem>_unsigned.exe without any signature, <stem>_resigned.exe signed by our
# publisher once more (other bytes, same signer), and signed with the other test certificates:
# <stem>_renewed.exe (our names, another certificate under the test root), <stem>_lookalike.exe
# (our names under a root no prefix trusts), <stem>_other_subject.exe (another name under the test
# root), <stem>_expired.exe and <stem>_expired_timestamped.exe (our names, a certificate valid only
# in 2020, signed then; the second with a timestamp from then). Beside them test_root.crt.pem, the
# root the tests make trusted.
function(qo_publisher_fixtures target stem)
  set(dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/publisher_fixtures)
  set(unsigned ${dir}/${stem}_unsigned.exe)
  set(other ${dir}/${stem}_other.exe)
  set(resigned ${dir}/${stem}_resigned.exe)
  set(outputs ${unsigned} ${other} ${resigned})
  set(commands)
  foreach(variant IN ITEMS renewed lookalike other_subject expired)
    if(variant STREQUAL "other_subject")
      qo_test_sign_args(args test_other_subject)
    else()
      qo_test_sign_args(args test_publisher_${variant})
    endif()
    if(variant STREQUAL "expired")
      list(APPEND args -time 1593561600)  # 1 July 2020
    endif()
    list(APPEND outputs ${dir}/${stem}_${variant}.exe)
    list(APPEND commands COMMAND ${QO_OSSLSIGNCODE} sign ${args} -n "Quelto Player test copy" -in ${unsigned}
         -out ${dir}/${stem}_${variant}.exe)
  endforeach()
  if(QO_TEST_OWN_TIMESTAMPS)
    qo_test_sign_args(args test_publisher_expired)
    list(APPEND outputs ${dir}/${stem}_expired_timestamped.exe)
    list(APPEND commands COMMAND ${QO_OSSLSIGNCODE} sign ${args} -n "Quelto Player test copy" -time 1593561600
         -TSA-certs ${QO_SIGNING_DIR}/test_timestamper.crt.pem -TSA-key ${QO_SIGNING_DIR}/test_timestamper.key.pem
         -TSA-time 1593561600 -in ${unsigned} -out ${dir}/${stem}_expired_timestamped.exe)
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E remove -f ${outputs}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QO_SIGNING_DIR}/test_root.crt.pem ${dir}/test_root.crt.pem
    COMMAND ${QO_OSSLSIGNCODE} remove-signature -in $<TARGET_FILE:${target}> -out ${unsigned}
    COMMAND ${QO_OSSLSIGNCODE} sign ${QO_TEST_OTHER_SIGN_ARGS} -n "Quelto Player" -in ${unsigned}
            -out ${other}
    COMMAND ${QO_OSSLSIGNCODE} sign ${QO_TEST_SIGN_ARGS} -n "Quelto Player test copy" -in ${unsigned} -out ${resigned}
    ${commands}
    DEPENDS ${target}
    VERBATIM)
  add_custom_target(${target}_publisher_fixtures ALL DEPENDS ${outputs})
endfunction()
