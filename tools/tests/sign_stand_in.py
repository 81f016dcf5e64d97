#!/usr/bin/env python3
"""A studio's signing command as the build calls it, for the tests: signs the one file named last,
in place, with the certificate and key given, and appends the path it was given to a record file.

  sign_stand_in.py --record FILE --certs PEM --key PEM PROGRAM
"""
import argparse
import os
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--certs", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("program")
    args = parser.parse_args()
    signed = args.program + ".stand-in"
    subprocess.run(["osslsigncode", "sign", "-certs", args.certs, "-key", args.key, "-h", "sha256",
                    "-in", args.program, "-out", signed], check=True, stdout=subprocess.DEVNULL)
    os.replace(signed, args.program)
    with open(args.record, "a", encoding="utf-8") as record:
        record.write(args.program + "\n")


if __name__ == "__main__":
    sys.exit(main())
