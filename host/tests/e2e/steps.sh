# The steps of the end-to-end run that depend on App's screens; sourced by
# end-to-end-test.sh, which provides click, shot, fail, $window and $WORK.

onboarding() {
  :
}

compress_by_drop() {
  :
}
