#!/usr/bin/env python3
# Writes the Chinese texts of zh_CN_texts.py into the catalogue's unfinished messages.
# Usage: fill_ts.py sonark_zh_CN.ts
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zh_CN_texts import ZH

path = sys.argv[1]
tree = ET.parse(path)
for message in tree.getroot().iter('message'):
    source = message.find('source').text or ''
    translation = message.find('translation')
    if source in ZH and translation.get('type') == 'unfinished':
        translation.text = ZH[source]
        del translation.attrib['type']
with open(path, 'wb') as out:
    out.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
    tree.write(out, encoding='utf-8', xml_declaration=False)
    out.write(b'\n')
