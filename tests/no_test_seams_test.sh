#!/usr/bin/env bash
# The built programs hold no test machinery: no fault list, no scripted
# answers, nothing of the test doubles in tests/. Their symbol tables are
# searched for the doubles' names.
#
#   bash tests/no_test_seams_test.sh PROGRAM...
set -euo pipefail

# Names that only the test doubles (tests/support_faults.*,
# tests/support_dialogs.*) define.
forbidden='InjectFault|InjectErrno|ClearFaults|PendingFaults|FaultyFileSystem|Scripted|ScriptAnswer|ScriptPath|UnansweredQuestions|ClearMessages|ClearRequests|EndCount|ShownMessage|velk::tests::|host::seam::'
# A name every program has: without it the table is stripped and proves
# nothing.
present='velk::host::ResolvePath'

status=0
for program in "$@"; do
  symbols=$(nm -C "$program")
  if ! grep -q "$present" <<<"$symbols"; then
    echo "$program: no symbol table to search (stripped?)" >&2
    status=1
    continue
  fi
  if found=$(grep -E "$forbidden" <<<"$symbols"); then
    echo "$program holds test machinery:" >&2
    sed 's/^/  /' <<<"$found" >&2
    status=1
  else
    echo "$program: no test machinery"
  fi
done
exit $status
