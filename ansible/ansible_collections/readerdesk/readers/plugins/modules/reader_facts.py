#!/usr/bin/python
# -*- coding: utf-8 -*-
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

DOCUMENTATION = r'''
---
module: reader_facts
short_description: Lists and reads the readers of a site
description:
  - Runs C(readerctl inventory --json) on the site's PC; the Listage on the links asked for,
    then the readout of every reader found (IP readers in parallel, the others one after
    another).
  - Returns one object per reader, with the fields of C(readerctl inventory --json), and
    sets them as the fact C(readerdesk_readers).
  - Reads only; never reports C(changed).
version_added: "1.0.0"
extends_documentation_fragment:
  - readerdesk.readers.readerctl
options:
  ip:
    description: Search for IP readers (broadcast Listage).
    type: bool
    default: false
  usb:
    description: Search for the USB reader.
    type: bool
    default: false
  com:
    description: Search the serial ports.
    type: bool
    default: false
  udp_port:
    description: UDP port of the IP Listage (readerctl's default when not given).
    type: int
  parallel:
    description: IP readers read at a time (1 to 64; readerctl's default, 32, when not given).
    type: int
  inventory_out:
    description:
      - Path of the inventory file readerctl writes (JSON, or CSV for a name ending in C(.csv)).
      - This file is what M(readerdesk.readers.reader_config) and M(readerdesk.readers.reader_firmware)
        take as their inventory. It is written in check mode too, since it describes the site and
        changes no reader.
    type: path
notes:
  - With none of C(ip), C(usb) and C(com), readerctl searches the three.
  - The task fails, with readerctl's French reason in C(msg), when no reader is found or a
    reader found could not be read; the readers read are still returned.
seealso:
  - module: readerdesk.readers.reader_config
  - module: readerdesk.readers.reader_firmware
'''

EXAMPLES = r'''
- name: Readers of the site
  readerdesk.readers.reader_facts:
    ip: true
    inventory_out: /srv/readers/site-inventaire.json
  register: site

- name: Their versions
  ansible.builtin.debug:
    msg: "{{ site.readers | map(attribute='version') | list }}"
'''

RETURN = r'''
readers:
  description: One object per reader, as C(readerctl inventory --json) gives it.
  returned: always
  type: list
  elements: dict
  sample:
    - link: ip
      address: 192.168.1.20
      number: 1
      mac: "02:52:53:00:00:01"
      kind: gros
      version: Reader V5.74 Mifare
      build: 574
      options: {Douche: false}
      cardTypes: [CLIENT]
      leds: VBR
count:
  description: Number of readers found.
  returned: always
  type: int
  sample: 2
failed_readers:
  description: Number of readers found but not read.
  returned: always
  type: int
  sample: 0
inventory_out:
  description: The inventory file written.
  returned: when C(inventory_out) is given
  type: str
  sample: /srv/readers/site-inventaire.json
ansible_facts:
  description: The readers, as the fact C(readerdesk_readers).
  returned: always
  type: dict
  contains:
    readerdesk_readers:
      description: Same as C(readers).
      type: list
      elements: dict
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.readerdesk.readers.plugins.module_utils.readerctl import (
    COMMON_ARGUMENT_SPEC, failure_text, run)


def main():
    argument_spec = dict(COMMON_ARGUMENT_SPEC)
    argument_spec.update(
        ip=dict(type='bool', default=False),
        usb=dict(type='bool', default=False),
        com=dict(type='bool', default=False),
        udp_port=dict(type='int'),
        parallel=dict(type='int'),
        inventory_out=dict(type='path'),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    p = module.params

    args = []
    if p['usb']:
        args.append('--usb')
    args.append('inventory')
    if p['ip']:
        args.append('--ip')
    if p['com']:
        args.append('--com')
    if p['udp_port'] is not None:
        args += ['--udp-port', str(p['udp_port'])]
    if p['parallel'] is not None:
        args += ['--parallel', str(p['parallel'])]
    if p['inventory_out']:
        args += ['--out', p['inventory_out']]

    rc, document, err = run(module, args)
    readers = document.get('readers', [])
    result = dict(changed=False, readers=readers, count=document.get('count', len(readers)),
                  failed_readers=document.get('failed', 0),
                  ansible_facts=dict(readerdesk_readers=readers))
    if p['inventory_out']:
        result['inventory_out'] = p['inventory_out']
    if rc != 0:
        module.fail_json(msg=failure_text(err, rc), **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
