"""Reads a stored message with Python's email parser under policy.strict (any defect is an
error) and prints what the mail tests check, as JSON: its type, its parts in order, how far
its Date lies from now, how many Message-ID lines it has, its longest line and its longest
encoded word. A message the parser refuses gives {"error": ...}."""
import datetime
import email
import email.policy
import json
import re
import sys

with open(sys.argv[1], "rb") as source:
    raw = source.read()

try:
    message = email.message_from_bytes(raw, policy=email.policy.strict)
    parts = []
    for part in message.iter_parts():
        content = part.get_content()
        entry = {"type": part.get_content_type(), "filename": part.get_filename(),
                 "name": part.get_param("name")}
        if isinstance(content, bytes):
            entry["hex"] = content.hex()
        else:
            entry["text"] = content
        parts.append(entry)
    date = message["Date"].datetime
    now = datetime.datetime.now(datetime.timezone.utc)
    print(json.dumps({
        "type": message.get_content_type(),
        "subject": str(message["Subject"]),
        "to": str(message["To"]),
        "date": str(message["Date"]),
        "dateOffset": abs((now - date).total_seconds()),
        "messageIds": [str(v) for v in message.get_all("Message-ID", [])],
        "longestLine": max(len(line) for line in raw.split(b"\r\n")),
        "longestEncodedWord": max([len(w) for w in re.findall(rb"=\?[^?\s]+\?[BbQq]\?[^?\s]*\?=", raw)] or [0]),
        "parts": parts,
    }))
except Exception as error:  # the test shows what the parser refused
    print(json.dumps({"error": f"{type(error).__name__}: {error}"}))
