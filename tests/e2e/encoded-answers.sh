# The answers both platforms' answers_encoding scripts pipe in each encoding;
# source it after lib.sh. Gives ENCODED_ANSWERS: the fixture's answers with
# letters from outside ASCII in a file name, a description and the board's
# and sysop's names (and a euro sign, which CP437 has not: it is left out, as
# at the terminal), and ENCODED_DAT and ENCODED_CFG: the door files they make,
# in CP437, escaped for expect_bytes.
ENCODED_ANSWERS=("${FIXTURE_ANSWERS[@]}")
ENCODED_ANSWERS[$(fixture_prompt 'File name #1 ')]=café.zip
ENCODED_ANSWERS[$(fixture_prompt 'File description ')]='½ price € off'
ENCODED_ANSWERS[$(fixture_prompt 'Name of BBS ')]='Café Zürich'
ENCODED_ANSWERS[$(fixture_prompt "SysOp's First name ")]=Jürgen
ENCODED_ANSWERS[$(fixture_prompt "SysOp's Last name ")]=Groß
ENCODED_DAT=$(as_cp437 "$(fixture_file "${ENCODED_ANSWERS[@]}" TAV.DAT)")
ENCODED_CFG=$(as_cp437 "$(fixture_file "${ENCODED_ANSWERS[@]}" TAV.CFG)")
