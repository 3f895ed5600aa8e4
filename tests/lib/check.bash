# The checks of a test script, counted. Source it, then after each command:
#     check "what the command shows" $?
# and end with the tally, e.g. [ "$fails" -eq 0 ]. The status is a value of its own:
# a name holding $(...) runs that first and resets $? before check sees it, so take
# the status first where the name has one:  rc=$?; check "refused: $(cat err)" $rc
fails=0
pass=0
check() { # name, status
  if [ "$2" -eq 0 ]; then
    pass=$((pass + 1))
  else
    echo "FAIL: $1"
    fails=$((fails + 1))
  fi
}
