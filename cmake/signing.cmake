# Authenticode signatures of the Windows programs (osslsigncode). The launcher starts, and the
# updater installs, only programs signed by the publisher that signed themselves: every program
# that plays one of those parts in the tests is signed here too.
#
# The studio's certificate: QO_SIGN_PKCS12 with QO_SIGN_PASSWORD_FILE, or QO_SIGN_CERT with
# QO_SIGN_KEY (PEM). Without either, a test publisher certificate is made in the build tree.
set(QO_SIGN_PKCS12 "" CACHE FILEPATH "Signing: PKCS#12 file with the publisher's certificate and key")
set(QO_SIGN_PASSWORD_FILE "" CACHE FILEPATH "Signing: file holding the PKCS#12 password")
set(QO_SIGN_CERT "" CACHE FILEPATH "Signing: PEM certificate (chain) of the publisher")
set(QO_SIGN_KEY "" CACHE FILEPATH "Signing: PEM private key of the publisher")
set(QO_SIGN_TIMESTAMP_URL "" CACHE STRING "Signing: RFC 3161 timestamp server (empty: no timestamp)")

find_program(QO_OSSLSIGNCODE osslsigncode REQUIRED)
find_program(QO_OPENSSL openssl REQUIRED)

set(QO_SIGNING_DIR ${CMAKE_BINARY_DIR}/signing)
file(MAKE_DIRECTORY ${QO_SIGNING_DIR})

# The test certificates, once per build tree (tools/test_certificates.py says which). Never
# shipped: their names say so. The default test publisher is issued by a test root that only the
# Wine tests' prefix trusts.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/test_certificates.py ${QO_SIGNING_DIR}
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "tools/test_certificates.py could not make the test certificates in ${QO_SIGNING_DIR}")
endif()
function(qo_test_sign_args variable stem)
  set(${variable} -certs ${QO_SIGNING_DIR}/${stem}.crt.pem -key ${QO_SIGNING_DIR}/${stem}.key.pem -h sha256
      PARENT_SCOPE)
endfunction()
# Another publisher, for the tests of programs that someone else signed.
qo_test_sign_args(QO_TEST_OTHER_SIGN_ARGS test_other_publisher)

# The studio's other names, for the time a second subject signs beside the first (a change of
# legal name or of certificate authority): "<organisation>|<common name>" each, as Windows shows
# the certificate's subject. Under a chain the machine trusts, a signer named so passes like the
# signer of the checking program. None by default.
set(QO_PUBLISHER_EXTRA_IDENTITIES "" CACHE STRING
    "Signing: other publisher identities, \"<organisation>|<common name>\" separated by ;")

if(QO_SIGN_PKCS12)
  if(NOT QO_SIGN_PASSWORD_FILE)
    message(FATAL_ERROR "QO_SIGN_PKCS12 needs QO_SIGN_PASSWORD_FILE")
  endif()
  set(QO_SIGN_ARGS -pkcs12 ${QO_SIGN_PKCS12} -readpass ${QO_SIGN_PASSWORD_FILE})
  set(QO_SIGN_VERIFY_CA "")
elseif(QO_SIGN_CERT OR QO_SIGN_KEY)
  if(NOT QO_SIGN_CERT OR NOT QO_SIGN_KEY)
    message(FATAL_ERROR "QO_SIGN_CERT and QO_SIGN_KEY go together")
  endif()
  set(QO_SIGN_ARGS -certs ${QO_SIGN_CERT} -key ${QO_SIGN_KEY})
  set(QO_SIGN_VERIFY_CA ${QO_SIGN_CERT})
else()
  set(QO_SIGN_ARGS -certs ${QO_SIGNING_DIR}/test_publisher.crt.pem -key ${QO_SIGNING_DIR}/test_publisher.key.pem)
  set(QO_SIGN_VERIFY_CA ${QO_SIGNING_DIR}/test_root.crt.pem)
endif()
set(QO_SIGN_ARGS ${QO_SIGN_ARGS} -h sha256)
if(QO_SIGN_TIMESTAMP_URL)
  list(APPEND QO_SIGN_ARGS -ts ${QO_SIGN_TIMESTAMP_URL})
endif()

# Signs the target's file after its link (and after every step added before this call, which
# may change the image): signed beside it, then moved over it.
function(qo_sign target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${QO_OSSLSIGNCODE} sign ${QO_SIGN_ARGS} -n "Quelto Player" -in $<TARGET_FILE:${target}> -out $<TARGET_FILE:${target}>.signed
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
    COMMAND ${QO_OSSLSIGNCODE} sign ${QO_SIGN_ARGS} -n "Quelto Player test copy" -in ${unsigned} -out ${resigned}
    ${commands}
    DEPENDS ${target}
    VERBATIM)
  add_custom_target(${target}_publisher_fixtures ALL DEPENDS ${outputs})
endfunction()
