# -*- coding: utf-8 -*-
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)


class ModuleDocFragment(object):
    # What every module of the collection takes and shares: the program it runs, its
    # protection option and where its settings come from.
    DOCUMENTATION = r'''
options:
  readerctl:
    description: Path of readerctl, or its name on the PATH.
    type: str
    default: readerctl
  no_sync:
    description: Protection off (no synchronisation).
    type: bool
    default: false
notes:
  - The settings of readerctl (C(READERDESK_SETTINGS), C(READERDESK_KEY), C(READERDESK_ALLOW)...)
    come from the task's or the play's C(environment), which reaches readerctl as it is.
  - readerctl's messages are French; a reader that fails is named with its reason in C(msg).
author:
  - readerdesk
'''
