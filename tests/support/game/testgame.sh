#!/bin/bash
# The test game without a JVM, for the fast tests: the same commands and the same output as
# programs/TestGame.java (its header lists them). Usage: testgame.sh [command...]
set -u
export LC_ALL=C  # byte-wise string lengths, so pieces split UTF-8 characters like the JVM does

CRASH_HEADER='#@!@# Game crashed! Crash report saved to: #@!@# '
HARD_CRASH_HEADER=$'# An error report file with more information is saved as:\n# '
levels=(INFO WARN ERROR DEBUG FATAL)
args=("$@")
piece=0
delay=0
throwable=0

sleep_ms() {
  sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"
}

emit() {
  local text=$1 at
  if ((piece <= 0)); then
    printf '%s' "$text"
    return
  fi
  for ((at = 0; at < ${#text}; at += piece)); do
    printf '%s' "${text:at:piece}"
    if ((delay > 0)); then sleep_ms "$delay"; fi
  done
}

event() {
  local n=$1 text
  text="<log4j:Event logger=\"test.Game\" timestamp=\"$((1500000000000 + n))\" level=\"${levels[$(((n - 1) % 5))]}\" thread=\"main\">"$'\r\n'
  text+="  <log4j:Message><![CDATA[event $n]]></log4j:Message>"$'\r\n'
  if ((throwable)); then
    text+="  <log4j:Throwable><![CDATA[java.lang.IllegalStateException: boom $n"$'\n\t'"at TestGame.run(TestGame.java:1)]]></log4j:Throwable>"$'\r\n'
  fi
  text+="</log4j:Event>"$'\r\n'
  emit "$text"
}

write_report() {
  printf -- '---- Test Crash Report ----\n// Oops.\nDescription: exit on request\n' >"$1"
}

i=0
while ((i < ${#args[@]})); do
  command=${args[$i]}
  value=${args[$((i + 1))]:-}
  case $command in
    --print-args)
      for ((a = 0; a < ${#args[@]}; ++a)); do emit "arg[$a]=${args[$a]}"$'\n'; done ;;
    --print-cwd) emit "cwd=$PWD"$'\n' ;;
    --print-env)
      if [[ -v $value ]]; then emit "env[$value]=${!value}"$'\n'; else emit "env[$value] unset"$'\n'; fi
      ((++i)) ;;
    --print-pid) emit "pid=$$"$'\n' ;;
    --orphan) sleep "$value" 2>/dev/null & ((++i)) ;;
    --line) emit "$value"$'\n'; ((++i)) ;;
    --text) emit "$value"; ((++i)) ;;
    --stderr) printf '%s\n' "$value" >&2; ((++i)) ;;
    --lines)
      for ((n = 1; n <= value; ++n)); do emit "line $n"$'\n'; done
      ((++i)) ;;
    --xml)
      for ((n = 1; n <= value; ++n)); do event "$n"; done
      ((++i)) ;;
    --throwable) throwable=1 ;;
    --pieces) piece=$value; ((++i)) ;;
    --delay) delay=$value; ((++i)) ;;
    --crash-report) write_report "$value"; emit "$CRASH_HEADER$value"$'\n'; ((++i)) ;;
    --hard-crash) write_report "$value"; emit "$HARD_CRASH_HEADER$value"$'\n'; ((++i)) ;;
    --sleep) sleep_ms "$value"; ((++i)) ;;
    --exit) exit "$value" ;;
    --signal) kill -s "$value" $$; sleep 10; exit 99 ;;
    *) ;;
  esac
  ((++i))
done
exit 0
