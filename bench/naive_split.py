#!/usr/bin/env python3
# What a user would write instead: split a chain file into one dict of keys per child.
import sys

children, keys = [], None
with open(sys.argv[1], "rb") as f:
    for line in f.read().split(b'"\r\n'):
        line = line.lstrip(b'\r\n"')
        if line.lower() == b"[preset]":
            keys = {}
        elif line.lower() == b"[/preset]":
            children.append(keys)
        elif keys is not None and b"=" in line:
            key, value = line.split(b"=", 1)
            keys.setdefault(key, []).append(value)
print(len(children), sum(len(k) for k in children))
