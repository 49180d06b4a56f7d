# The one way the scripts install Debian packages; sourced by them.
#   apt_install PACKAGE...  installs those not installed yet (nothing, and no
#                           root, when all are there)
#   apt_get ARGS...         apt-get as root, without questions
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

apt_get() {
    # sudo resets the environment: `env` carries the variable past it. The
    # lock timeout waits for another apt run to let go (a new machine's daily
    # update holds it for minutes) rather than failing.
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

apt_install() {
    _missing=""
    for _p in "$@"; do
        dpkg-query -W -f='${Status}' "$_p" 2>/dev/null | grep -q "install ok installed" || _missing="$_missing $_p"
    done
    [ -z "$_missing" ] && return 0
    echo "installing:$_missing"
    apt_get update -q
    apt_get install -y -q --no-install-recommends $_missing
}
