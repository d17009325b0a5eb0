#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks a HAR file against the HAR 1.2 structure (har-1.2.schema.json next
to this script). Usage: validate_har.py FILE. Exit 0 when it holds, 1 with
every fault on stderr when it does not."""
import json
import os
import sys

import jsonschema

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "har-1.2.schema.json")) as f:
    schema = json.load(f)
with open(sys.argv[1]) as f:
    har = json.load(f)
validator = jsonschema.Draft7Validator(schema)
faults = sorted(validator.iter_errors(har), key=lambda e: list(e.absolute_path))
for fault in faults:
    print("/".join(str(p) for p in fault.absolute_path) + ": " + fault.message, file=sys.stderr)
sys.exit(1 if faults else 0)
