#!/usr/bin/env bash
# Checks that the programs of a build carry an intact signature of the configured publisher, and
# that the check tells another publisher's signature and a missing one apart from it.
#   tools/verify-signatures.sh BIN_DIR CA_FILE PROGRAM... [-- REFUSED...]
# CA_FILE: the publisher's certificate (or its CA); empty: the system's CA store.
set -u
bin=$1 ca=$2
shift 2
verify() {
  if [ -n "$ca" ]; then
    osslsigncode verify -CAfile "$ca" -in "$1" >/dev/null 2>&1
  else
    osslsigncode verify -in "$1" >/dev/null 2>&1
  fi
}
status=0 refused=0
for program in "$@"; do
  if [ "$program" = "--" ]; then refused=1; continue; fi
  if [ $refused -eq 0 ]; then
    verify "$bin/$program" && echo "signed:  $program" || { echo "NOT SIGNED by the publisher: $program"; status=1; }
  else
    verify "$bin/$program" && { echo "PASSES though not the publisher's: $program"; status=1; } || echo "refused: $program"
  fi
done
exit $status
