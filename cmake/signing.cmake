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

# A self-made certificate and key, once per build tree. Never shipped: its name says so.
function(qo_make_test_certificate stem subject)
  set(cert ${QO_SIGNING_DIR}/${stem}.crt.pem)
  set(key ${QO_SIGNING_DIR}/${stem}.key.pem)
  if(NOT EXISTS ${cert} OR NOT EXISTS ${key})
    execute_process(
      COMMAND ${QO_OPENSSL} req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650
              -subj "/CN=${subject}/O=TEST ONLY - NOT FOR RELEASE" -addext "extendedKeyUsage=codeSigning"
              -keyout ${key} -out ${cert}
      RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "openssl could not make the test certificate ${cert}")
    endif()
  endif()
endfunction()

qo_make_test_certificate(test_publisher "Quelto Player TEST publisher")
# Another publisher, for the tests of programs that someone else signed.
qo_make_test_certificate(test_other_publisher "Quelto Player TEST other publisher")
set(QO_TEST_OTHER_SIGN_ARGS -certs ${QO_SIGNING_DIR}/test_other_publisher.crt.pem
    -key ${QO_SIGNING_DIR}/test_other_publisher.key.pem)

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
  set(QO_SIGN_VERIFY_CA ${QO_SIGNING_DIR}/test_publisher.crt.pem)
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

# Copies of a signed program for the tests, in bin/publisher_fixtures/: <stem>_other.exe signed by
# another publisher, <stem>_unsigned.exe without any signature, and <stem>_resigned.exe, signed
# by our publisher once more (other bytes, same signer).
function(qo_publisher_fixtures target stem)
  set(dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/publisher_fixtures)
  set(unsigned ${dir}/${stem}_unsigned.exe)
  set(other ${dir}/${stem}_other.exe)
  set(resigned ${dir}/${stem}_resigned.exe)
  add_custom_command(OUTPUT ${unsigned} ${other} ${resigned}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E remove -f ${unsigned} ${other} ${resigned}
    COMMAND ${QO_OSSLSIGNCODE} remove-signature -in $<TARGET_FILE:${target}> -out ${unsigned}
    COMMAND ${QO_OSSLSIGNCODE} sign ${QO_TEST_OTHER_SIGN_ARGS} -h sha256 -n "Quelto Player" -in ${unsigned}
            -out ${other}
    COMMAND ${QO_OSSLSIGNCODE} sign ${QO_SIGN_ARGS} -n "Quelto Player test copy" -in ${unsigned} -out ${resigned}
    DEPENDS ${target}
    VERBATIM)
  add_custom_target(${target}_publisher_fixtures ALL DEPENDS ${unsigned} ${other} ${resigned})
endfunction()
