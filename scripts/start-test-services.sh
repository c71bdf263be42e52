#!/usr/bin/env bash
# Starts what the tests need beside the programs: the CUPS scheduler with a
# default printer "PDF" that writes PDF files (cups-pdf, into $HOME/PDF), so
# printing is tested on a real default printer. Safe to run again.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# lpstat -r exits 0 whether or not the scheduler runs: read what it says.
scheduler_runs() { [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ]; }

if ! scheduler_runs; then
  $SUDO mkdir -p /run/cups
  # In the foreground of a session of its own: the daemonizing start exits
  # at once on some machines.
  $SUDO setsid cupsd -f </dev/null >/tmp/korvanta-cupsd.log 2>&1 &
  for _ in $(seq 1 150); do
    scheduler_runs && break
    sleep 0.2
  done
  if ! scheduler_runs; then
    echo "The CUPS scheduler did not start:" >&2
    cat /tmp/korvanta-cupsd.log >&2 || true
    exit 1
  fi
fi
if ! lpstat -p PDF >/dev/null 2>&1; then
  $SUDO lpadmin -p PDF -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
fi
# Render jobs with cairo: it keeps the text of the printed PDF readable
# (the ghostscript route turns the fonts into unreadable bitmaps).
$SUDO lpadmin -p PDF -o pdftops-renderer-default=pdftocairo
$SUDO lpadmin -d PDF
$SUDO cupsenable PDF >/dev/null 2>&1 || true
$SUDO cupsaccept PDF >/dev/null 2>&1 || true
# A printer that turns every job away ("not accepting jobs"), for the tests
# of that refusal; nothing sent to it is ever printed.
if ! lpstat -p KorvantaRefusing >/dev/null 2>&1; then
  $SUDO lpadmin -p KorvantaRefusing -v file:///dev/null -E
fi
$SUDO cupsreject -r "refusing jobs for the tests" KorvantaRefusing
# cups-pdf writes into the job owner's home from the user database.
mkdir -p "$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
# The tests print hundreds of receipts, and test runs side by side print
# at once: the scheduler keeps no history of finished jobs and takes any
# number of jobs, so that a print is never turned away ("Too many active
# jobs", 500 by default, finished ones counted).
if ! grep -q '^MaxJobs 0' /etc/cups/cupsd.conf; then
  $SUDO cupsctl PreserveJobHistory=No MaxJobs=0
  for _ in $(seq 1 150); do
    scheduler_runs && break
    sleep 0.2
  done
  $SUDO cancel -a -x 2>/dev/null || true
fi
