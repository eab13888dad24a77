#!/usr/bin/python
# -*- coding: utf-8 -*-
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

DOCUMENTATION = r'''
---
module: reader_config
short_description: Brings readers to a configuration profile
description:
  - Runs C(readerctl config apply PROFILE --yes --json) on the readers of an inventory, or on
    one reader named by its link. Each reader that differs from the profile has its
    configuration saved to a backup file, then receives the profile and is read again; a
    reader that matches receives nothing.
  - In check mode, runs C(readerctl config diff PROFILE --json) instead, which only reads the
    readers; the task reports what would change and writes nothing.
  - In diff mode, shows each differing field of each reader, its value on the reader before
    and the profile's after.
  - C(changed) is true only when a reader was written (in check mode, when one would be).
  - A reader that fails (no answer, refusal, a profile of another kind...) makes the task
    fail, with the French reason in C(msg); the other readers are still done and reported.
version_added: "1.0.0"
extends_documentation_fragment:
  - readerdesk.readers.readerctl
options:
  profile:
    description: The profile file (C(readerctl config save --out)).
    type: path
    required: true
  inventory:
    description: Inventory file of the site (the C(inventory_out) of M(readerdesk.readers.reader_facts)); every reader in it.
    type: path
  ip:
    description: Address of the one reader to configure (instead of C(inventory)).
    type: str
  com:
    description: Serial port of the one reader to configure (instead of C(inventory)).
    type: str
  usb:
    description: The USB reader (instead of C(inventory)).
    type: bool
  reader:
    description: Number of the reader on its link.
    type: int
  parallel:
    description: IP readers of the inventory done at a time (1 to 64; readerctl's default, 32, when not given).
    type: int
  backup_dir:
    description: Folder of the backups; by default C(sauvegardes) beside the profile.
    type: path
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
seealso:
  - module: readerdesk.readers.reader_facts
'''

EXAMPLES = r'''
- name: Every reader of the site to the centre's profile
  readerdesk.readers.reader_config:
    profile: /srv/readers/profil-piscine.json
    inventory: /srv/readers/site-inventaire.json
    backup_dir: /srv/readers/sauvegardes

- name: One reader
  readerdesk.readers.reader_config:
    profile: /srv/readers/profil-piscine.json
    ip: 192.168.1.20
    reader: 1
'''

RETURN = r'''
readers:
  description: One entry per reader, in the order of the inventory.
  returned: always
  type: list
  elements: dict
  contains:
    reader:
      description: The reader's label (link, address and number).
      type: str
      sample: IP 192.168.1.20 - lecteur 1
    changed:
      description: The reader was written (in check mode, would be).
      type: bool
    result:
      description: readerctl's result, C(inchangé), C(modifié), C(différent) (check mode), C(refusé) or C(erreur).
      type: str
      sample: modifié
    fields:
      description: The fields that differ from the profile.
      type: list
      elements: str
      sample: [leds, options.Douche]
    before:
      description: Each differing field's value on the reader before.
      type: dict
      sample: {leds: VBR}
    after:
      description: Each differing field's value in the profile.
      type: dict
      sample: {leds: RRR}
    backup:
      description: The backup file written before the reader was written.
      type: str
      returned: when the reader was written
      sample: /srv/readers/sauvegardes/02-52-53-00-00-01_20261213-091500123.json
    error:
      description: Why the reader failed (French).
      type: str
      returned: when the reader failed
msg:
  description: The readers that failed and why, each as its label, a colon and the reason, joined by semicolons.
  returned: failure
  type: str
  sample: "IP 192.168.1.21 - lecteur 1 : le lecteur ne répond pas (IP 192.168.1.21)"
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.readerdesk.readers.plugins.module_utils.readerctl import (
    COMMON_ARGUMENT_SPEC, failure_text, link_options, reader_errors, run)


def value_text(value):
    if isinstance(value, bool):
        return 'true' if value else 'false'
    if isinstance(value, list):
        return '[' + ', '.join(str(v) for v in value) + ']'
    if value is None:
        return '(absent)'
    return str(value)


def diff_of(entry):
    """The reader's differing fields, one "field: value" line each, before and after."""
    fields = entry.get('fields', [])
    before = entry.get('before', {})
    after = entry.get('after', {})
    return dict(
        before_header=entry.get('reader', ''),
        after_header=entry.get('reader', ''),
        before=''.join('%s: %s\n' % (f, value_text(before.get(f))) for f in fields),
        after=''.join('%s: %s\n' % (f, value_text(after.get(f))) for f in fields),
    )


def main():
    argument_spec = dict(COMMON_ARGUMENT_SPEC)
    argument_spec.update(
        profile=dict(type='path', required=True),
        inventory=dict(type='path'),
        ip=dict(type='str'),
        com=dict(type='str'),
        usb=dict(type='bool'),
        reader=dict(type='int'),
        parallel=dict(type='int'),
        backup_dir=dict(type='path'),
    )
    module = AnsibleModule(
        argument_spec=argument_spec,
        supports_check_mode=True,
        mutually_exclusive=[('inventory', 'ip', 'com', 'usb')],
        required_one_of=[('inventory', 'ip', 'com', 'usb')],
    )
    p = module.params

    if module.check_mode:
        args = ['config', 'diff', p['profile']]
    else:
        backup_dir = p['backup_dir'] or os.path.join(os.path.dirname(os.path.abspath(p['profile'])), 'sauvegardes')
        args = ['config', 'apply', p['profile'], '--yes', '--backup-dir', backup_dir]
    if p['inventory']:
        args += ['--inventory', p['inventory']]
    if p['parallel'] is not None:
        args += ['--parallel', str(p['parallel'])]
    args += link_options(p)

    rc, document, err = run(module, args)
    readers = []
    for entry in document.get('readers', []):
        entry = dict(entry)
        if module.check_mode:
            # What a real run would write.
            entry['changed'] = entry.get('result') == 'différent'
        readers.append(entry)

    changed = any(e.get('changed') for e in readers)
    result = dict(changed=changed, readers=readers)
    if module._diff:
        result['diff'] = [diff_of(e) for e in readers if e.get('fields')]
    errors = reader_errors(readers)
    if errors:
        module.fail_json(msg=' ; '.join(errors), **result)
    if not module.check_mode and rc != 0:
        module.fail_json(msg=failure_text(err, rc), **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
