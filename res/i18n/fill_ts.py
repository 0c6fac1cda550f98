#!/usr/bin/env python3
# Writes the Chinese texts of zh_CN_texts.py into the catalogue's unfinished messages, sets
# the texts of SOURCE_FORM to their source form, and lists what is still unfinished, so
# that new texts can be added to zh_CN_texts.py.
# Usage: fill_ts.py sonark_zh_CN.ts
import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zh_CN_texts import SOURCE_FORM, ZH

path = sys.argv[1]
tree = ET.parse(path)
filled = 0
left = []
for context in tree.getroot().iter('context'):
    name = context.find('name').text or ''
    for message in context.iter('message'):
        source = message.find('source').text or ''
        translation = message.find('translation')
        if source in SOURCE_FORM.get(name, ()):
            if translation.text != source or translation.get('type'):
                translation.text = source
                translation.attrib.pop('type', None)
                filled += 1
            continue
        if translation.get('type') != 'unfinished':
            continue
        if source in ZH:
            forms = translation.findall('numerusform')
            if message.get('numerus') == 'yes' and forms:
                # Chinese has one plural form: every form takes the one text.
                for form in forms:
                    form.text = ZH[source]
            else:
                translation.text = ZH[source]
            del translation.attrib['type']
            filled += 1
        else:
            left.append((name, source))
with open(path, 'wb') as out:
    out.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
    tree.write(out, encoding='utf-8', xml_declaration=False)
    out.write(b'\n')
print('fill_ts: %d filled, %d unfinished' % (filled, len(left)))
for name, source in left:
    print('  %s: %r' % (name, source))
