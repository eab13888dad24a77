#!/usr/bin/python
# -*- coding: utf-8 -*-
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

DOCUMENTATION = r'''
---
module: reader_firmware
short_description: Firmware campaign over the readers of an inventory
description:
  - Runs C(readerctl fleet firmware PACKAGE --inventory INVENTORY --yes --json) on the site's
    PC. The package is checked once before any reader is touched; each reader is updated by
    its own tool (IP readers several at a time).
  - The state of the campaign is a file beside the inventory (C(NAME.firmware-etat.json)),
    written after each reader. With C(resume) (the default), the readers it says are done
    are not touched again. Re-running the play resumes the campaign, and once every reader
    is done it reports nothing changed.
  - In check mode, runs C(readerctl fleet firmware ... --check), which only reads the
    readers' versions. The task says which readers would be updated (their version differs
    from the package's) and touches none.
  - C(changed) is true when a reader was updated (in check mode, when one would be).
  - A reader that fails makes the task fail, with the French reason in C(msg); the others
    are still done and reported, and the next run resumes on the readers not done.
version_added: "1.0.0"
extends_documentation_fragment:
  - readerdesk.readers.readerctl
options:
  package:
    description: The firmware package file.
    type: path
    required: true
  inventory:
    description: Inventory file of the site (the C(inventory_out) of M(readerdesk.readers.reader_facts)).
    type: path
    required: true
  parallel:
    description: IP readers updated at a time (1 to 64; readerctl's default, 4, when not given).
    type: int
  resume:
    description:
      - Leave alone the readers the campaign's state file says are done with this package.
      - A state file of another package is refused; C(resume=false) starts a new campaign.
    type: bool
    default: true
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
seealso:
  - module: readerdesk.readers.reader_facts
'''

EXAMPLES = r'''
- name: The new firmware on every reader of the site
  readerdesk.readers.reader_firmware:
    package: /srv/readers/firmware/gros-5.91.fGovl
    inventory: /srv/readers/site-inventaire.json
    parallel: 4
'''

RETURN = r'''
readers:
  description: One row per reader, in the order of the inventory.
  returned: always
  type: list
  elements: dict
  contains:
    reader:
      description: The reader's label.
      type: str
      sample: IP 192.168.1.20 - lecteur 1
    changed:
      description: The reader was updated (in check mode, would be).
      type: bool
    result:
      description: C(mis à jour), C(échec), C(déjà fait); in check mode C(à mettre à jour), C(à jour), C(déjà fait) or C(erreur).
      type: str
    oldVersion:
      description: The version before the update.
      type: str
      returned: when not in check mode
    newVersion:
      description: The version after the update.
      type: str
      returned: when the reader was updated
    version:
      description: The reader's version as read.
      type: str
      returned: in check mode
    error:
      description: Why the reader failed (French).
      type: str
      returned: when the reader failed
state:
  description: The campaign's state file.
  returned: always
  type: str
  sample: /srv/readers/site-inventaire.firmware-etat.json
package_version:
  description: The version the package brings.
  returned: in check mode
  type: str
  sample: Reader V5.91 Mifare
updated:
  description: Readers updated by this run.
  returned: when not in check mode
  type: int
already_done:
  description: Readers left alone because the campaign had done them.
  returned: when not in check mode
  type: int
msg:
  description: The readers that failed and why, each as its label, a colon and the reason, joined by semicolons.
  returned: failure
  type: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.readerdesk.readers.plugins.module_utils.readerctl import (
    COMMON_ARGUMENT_SPEC, failure_text, reader_errors, run)


def main():
    argument_spec = dict(COMMON_ARGUMENT_SPEC)
    argument_spec.update(
        package=dict(type='path', required=True),
        inventory=dict(type='path', required=True),
        parallel=dict(type='int'),
        resume=dict(type='bool', default=True),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    p = module.params

    args = ['fleet', 'firmware', p['package'], '--inventory', p['inventory']]
    if p['parallel'] is not None:
        args += ['--parallel', str(p['parallel'])]
    if p['resume']:
        args.append('--resume')
    args.append('--check' if module.check_mode else '--yes')

    rc, document, err = run(module, args)
    readers = []
    for row in document.get('readers', []):
        row = dict(row)
        if module.check_mode:
            row['changed'] = bool(row.get('update'))
        else:
            row['changed'] = row.get('result') == 'mis à jour'
        readers.append(row)

    result = dict(changed=any(r['changed'] for r in readers), readers=readers, state=document.get('state'))
    if module.check_mode:
        result['package_version'] = document.get('packageVersion')
    else:
        result['updated'] = document.get('succeeded', 0)
        result['already_done'] = document.get('skipped', 0)
    errors = reader_errors(readers)
    if errors:
        module.fail_json(msg=' ; '.join(errors), **result)
    if rc != 0:
        module.fail_json(msg=failure_text(err, rc), **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
