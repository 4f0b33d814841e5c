"""Reads a stored message with Python's email parser (policy default) and prints what the
mail tests check, as JSON: its type, its parts in order, header defects and how far its Date
lies from now."""
import datetime
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as source:
    message = email.message_from_binary_file(source, policy=email.policy.default)

parts = []
defects = [str(d) for d in message.defects]
for part in message.iter_parts():
    defects += [str(d) for d in part.defects]
    content = part.get_content()
    entry = {"type": part.get_content_type(), "filename": part.get_filename()}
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
    "defects": defects,
    "parts": parts,
}))
