#!/bin/sh
# Writes a small Windows program to FILE: a DOS header whose e_lfanew points at a PE signature
# and a COFF header for x86-64, as a linker writes them (no sections: it is only ever looked at).
#   make-windows-program.sh FILE
set -e
{
  printf 'MZ\220\000'
  head -c 56 /dev/zero
  printf '\100\000\000\000'                 # e_lfanew at 0x3C: the PE header at 0x40
  printf 'PE\000\000\144\206\000\000'       # signature, machine AMD64, no sections
  head -c 184 /dev/zero
} >"$1"
