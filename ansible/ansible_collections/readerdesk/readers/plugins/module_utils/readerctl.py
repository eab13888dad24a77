# -*- coding: utf-8 -*-
# What the readerdesk.readers modules share: running readerctl with --json and reading its
# one JSON document. The modules hold no reader logic: readerctl does the work and says
# what it did; they only turn its answer into the module's result.

import json
import os

# The options every module takes: the program, and the link option that does not name a
# reader (the others depend on the module).
COMMON_ARGUMENT_SPEC = dict(
    readerctl=dict(type='str', default='readerctl'),
    no_sync=dict(type='bool', default=False),
)

# readerctl's messages are French: a UTF-8 locale whatever the managed host's.
_LOCALE = {'LANG': 'C.UTF-8', 'LC_ALL': 'C.UTF-8'}


def global_options(params):
    """readerctl's global options from the module's parameters."""
    args = []
    if params.get('no_sync'):
        args.append('--no-sync')
    return args


def link_options(params):
    """The reader named by ip/com/usb and reader, as readerctl's link options."""
    args = []
    if params.get('ip'):
        args += ['--ip', params['ip']]
    if params.get('com'):
        args += ['--com', params['com']]
    if params.get('usb'):
        args.append('--usb')
    if params.get('reader') is not None:
        args += ['--reader', str(params['reader'])]
    return args


def readerctl_messages(err):
    """readerctl's own messages on stderr ("readerctl : ..."), without the prefix."""
    messages = []
    for line in (err or '').splitlines():
        if line.startswith('readerctl : '):
            messages.append(line[len('readerctl : '):].strip())
    return messages


def failure_text(err, rc):
    """What readerctl said when it stopped, or its last lines."""
    messages = readerctl_messages(err)
    if messages:
        return ' ; '.join(messages)
    lines = [line for line in (err or '').splitlines() if line.strip()]
    if lines:
        return ' ; '.join(lines[-3:])
    return 'readerctl a échoué (code %d) sans rien dire' % rc


def program(module):
    """The path of readerctl: the option as given when it is a path, else found on the PATH."""
    name = module.params['readerctl']
    path = name if os.sep in name else module.get_bin_path(name)
    if not path or not os.path.isfile(path) or not os.access(path, os.X_OK):
        module.fail_json(msg='readerctl introuvable ou non exécutable : %s' % name)
    return path


def run(module, args, allowed=(0, 1)):
    """Runs readerctl with `args` and --json; returns (rc, document, stderr).

    Fails the task when readerctl cannot be run, refuses its arguments (code 2) or prints no
    JSON document: the reason is readerctl's French message.
    """
    params = module.params
    command = [program(module)] + global_options(params) + list(args) + ['--json']
    rc, out, err = module.run_command(command, environ_update=_LOCALE, encoding='utf-8')
    if rc not in allowed:
        module.fail_json(msg=failure_text(err, rc), cmd=command, rc=rc, stderr=err)
    try:
        document = json.loads(out) if out.strip() else None
    except ValueError:
        document = None
    if not isinstance(document, dict):
        module.fail_json(msg=failure_text(err, rc), cmd=command, rc=rc, stdout=out, stderr=err)
    return rc, document, err


def reader_errors(entries):
    """"label : reason" for each entry that failed."""
    return ['%s : %s' % (e.get('reader', '?'), e['error']) for e in entries if e.get('error')]
