#!/usr/bin/env bash
# scripts/install-deps in its two modes, with stand-ins for dpkg-query, apt-get, sudo and systemctl
# on the PATH: nothing is installed, the stand-in apt-get only notes what it was asked for.
# `run` asks for what building and running need and never for a test peer or a test library;
# `test` asks for those too.
set -euo pipefail
script=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT

# The packages named in KV_INSTALLED count as installed, every other one as missing.
cat >"$stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
p=${!#}
for i in $KV_INSTALLED; do [ "$i" = "$p" ] && { echo 'install ok installed'; exit 0; }; done
exit 1
STUB
cat >"$stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
[ "$1" = update ] && exit 0
printf '%s\n' "$@" >>"$KV_ASKED"
STUB
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$stubs/sudo"
printf '#!/usr/bin/env bash\nexit 0\n' >"$stubs/systemctl"
chmod +x "$stubs"/*

asked() {  # mode, installed packages
  : >"$stubs/asked"
  KV_ASKED="$stubs/asked" KV_INSTALLED="$2" PATH="$stubs:$PATH" "$script" "$1" >/dev/null
  cat "$stubs/asked"
}
fail=0
expect() {  # what, list, package, wanted (1 asked for, 0 not)
  if grep -qxF "$3" <<<"$2"; then got=1; else got=0; fi
  if [ "$got" != "$4" ]; then
    echo "FAIL: $1: $3 $([ "$4" = 1 ] && echo 'not asked for' || echo 'asked for')"
    fail=1
  fi
}

run=$(asked run "")
for p in g++ cmake ninja-build qt6-base-dev qt6-multimedia-dev zlib1g-dev xterm; do
  expect "run" "$run" "$p" 1
done
for p in vsftpd dante-server tinyproxy squid libgtest-dev libbenchmark-dev arj pigz clang; do
  expect "run" "$run" "$p" 0
done

# The peers count as installed here, so that the run sets up no start policy on this machine.
test=$(asked test "vsftpd dante-server tinyproxy squid")
for p in qt6-base-dev libgtest-dev libbenchmark-dev arj jlha-utils p7zip-full pigz clang; do
  expect "test" "$test" "$p" 1
done
expect "test" "$test" vsftpd 0

if "$script" nonsense >/dev/null 2>&1; then
  echo "FAIL: an unknown mode was taken"
  fail=1
fi
[ "$fail" = 0 ] && echo "install-deps modes: ok"
exit "$fail"
