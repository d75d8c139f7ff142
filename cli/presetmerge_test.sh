#!/bin/sh
# presetmerge end to end: every mode on files in a temporary folder, output bytes and messages.
# Usage: presetmerge_test.sh PATH/TO/presetmerge
PM=$1
T=$(mktemp -d) || exit 2
trap 'rm -rf "$T"' EXIT
cd "$T" || exit 2
fails=0

# same NAME EXPECTED-BYTES FILE: the file holds exactly the bytes (printf format).
same() {
    printf "$2" > expected
    if ! cmp -s expected "$3"; then
        echo "FAIL $1: $3 differs"; od -c expected | head -40; echo '--- written'; od -c "$3" | head -40
        fails=$((fails + 1))
    fi
}
# status NAME WANTED GOT
status() {
    if [ "$2" != "$3" ]; then echo "FAIL $1: exit status $3, wanted $2"; fails=$((fails + 1)); fi
}
# says NAME TEXT: the standard error holds TEXT.
says() {
    if ! grep -qF -- "$2" err; then echo "FAIL $1: no \"$2\" in:"; cat err; fails=$((fails + 1)); fi
}

printf '"PresetName=Alpha"\r\n"Loaded_Programs=A"\r\n"Loaded_Frequencies=727=180,880"\r\n"Loaded_Programs=B"\r\n"Loaded_Frequencies=1550=60"\r\n"Preset_Notes=alpha notes"\r\n' > a.txt
printf '"PresetName=Beta"\r\n"Loaded_Programs=C"\r\n"Loaded_Frequencies=100,200"\r\n"Repeat_Each_Program=2"\r\n' > b.txt
printf '"PresetName=Base"\r\n"Out1_Amplitude=2.5"\r\n' > base.txt
printf '"PresetName=Base2"\r\n"Out1_Amplitude=7"\r\n' > base2.txt
printf 'Count:1\r\nSet:100\r\nName:Calm\r\nDwell:\r\nDuration:0.1\r\nComment:soft\r\n' > s1.txt
printf 'Count:1\r\nSet:200\r\nName:Deep\r\nDwell:\r\nDuration:0.05\r\nComment:\r\n' > s2.txt
printf 'Day $(start) to $(end): $(Preset_Notes)' > t.tpl
printf 'Calm=base2.txt\r\n' > prefs.txt

"$PM" --help > out; status help 0 $?
for mode in --merge --csv --freqlist --field --twogen --convert --chain --second --day --prefs -o --append --basedir --var --template; do
    grep -q -- "$mode" out || { echo "FAIL help: $mode not explained"; fails=$((fails + 1)); }
done

"$PM" --csv a.txt b.txt > out; status csv 0 $?
same csv '"A",CUST,,"","727,880",,,180\r\n"B",CUST,,"","1550=60",,,180\r\n"C",CUST,,"","100,200",,,180\r\n' out

"$PM" -o out --freqlist a.txt b.txt; status freqlist 0 $?
same freqlist '727,880,1550=60\r\n100,200,100,200\r\n' out

"$PM" --field PresetName -o out a.txt b.txt; status field 0 $?
same field 'Alpha\r\nBeta\r\n' out

"$PM" --twogen a.txt b.txt -o out; status twogen 0 $?
same twogen '727 C100,880 C200,1550=60 C100,0 C200' out

# Appended after the two-generator list; the template regenerates the merged notes.
printf 'Notes: $(Preset_Notes)$(who)' > n.tpl
"$PM" --merge --append -o out --template n.tpl --var who=me a.txt b.txt; status merge 0 $?
same merge '727 C100,880 C200,1550=60 C100,0 C200"[Preset]"\r\n"Loaded_Frequencies=727=180,880"\r\n"Loaded_Frequencies=1550=60"\r\n"Loaded_Frequencies=100,200"\r\n"Loaded_Programs=A"\r\n"Loaded_Programs=B"\r\n"Loaded_Programs=C"\r\n"Preset_Notes=Notes: alpha notes\r\nme"\r\n"[/Preset]"\r\n' out

"$PM" --convert s1.txt --second s2.txt --day 3 --var start=5 --template t.tpl base.txt > out; status convert 0 $?
same convert '"[Preset]"\r\n"Loaded_Frequencies=100=180 C200,100=180 C0"\r\n"Loaded_Programs=3. (1) Calm, Deep"\r\n"Preset_Notes=Day 5 to 5: This preset has the following programs:\r\n\r\nCalm: soft\r\n\r\nDeep: \r\n\r\nHere is a table to find the beginning of each day in this preset:\r\n3: Calm, Deep (1/2)\r\n\r\n"\r\n"Out1_Amplitude=2.5"\r\n"[/Preset]"\r\n' out

printf 'HEAD\r\n' > out
"$PM" --chain s1.txt --day 4 --prefs prefs.txt --append -o out base.txt; status chain 0 $?
same chain 'HEAD\r\n"[Preset]"\r\n"PresetName=4. Calm"\r\n"Loaded_Frequencies=100=180"\r\n"Loaded_Programs=4. Calm"\r\n"Preset_Notes=This preset has the following programs:\r\n\r\nCalm: soft\r\n\r\nHere is a table to find the beginning of each day in this preset:\r\n1: Calm\r\n\r\n"\r\n"Repeat_Chain=0"\r\n"Repeat_Sequence=0"\r\n"Schedule_Run_For=0.1"\r\n"Out1_Amplitude=7"\r\n"[/Preset]"\r\n' out

# Base presets are looked up in --basedir.
mkdir bases
printf '"Repeat_Each_Program=3"\r\n' > bases/Triple.txt
printf '"Base_Preset=Triple"\r\n"Loaded_Frequencies=9"\r\n' > c.txt
"$PM" --freqlist --basedir "$T/bases/" c.txt > out; status basedir 0 $?
same basedir '9,9,9\r\n' out
"$PM" --freqlist --basedir "$T/bases" c.txt > out; status basedir-without-slash 0 $?
same basedir-without-slash '9,9,9\r\n' out

# Failures: the library's text on the standard error, status 1.
"$PM" --csv a.txt none.txt > out 2> err; status missing 1 $?
says missing "Unable to open preset file none.txt"
"$PM" --twogen a.txt > out 2> err; status twogen-one 1 $?
says twogen-one "Need 2 presets for a 2 generator preset."
"$PM" --chain s1.txt a.txt b.txt > out 2> err; status chain-two 1 $?
says chain-two "Need 1 preset for full preset convert."
"$PM" --convert none.txt base.txt > out 2> err; status convert-missing 1 $?
says convert-missing "Unable to read file none.txt"
"$PM" --csv -o nodir/out.txt a.txt 2> err; status output 1 $?
says output "Unable to open nodir/out.txt"
printf '"Loaded_Frequencies=1"\r\n"Repeat_Each_Program=x"\r\n' > x.txt
"$PM" --freqlist x.txt > out 2> err; status repeat 1 $?
says repeat "Invalid program repeat in x.txt"

# A named output changes only when a run succeeds: inputs are all loaded first, and the output is
# replaced whole, so a run may also merge into its first input.
printf 'old\r\n' > keep.txt
"$PM" --merge -o keep.txt a.txt none.txt 2> err; status keep-bad-input 1 $?
same keep-bad-input 'old\r\n' keep.txt
"$PM" --twogen -o keep.txt a.txt 2> err; status keep-failed-run 1 $?
same keep-failed-run 'old\r\n' keep.txt
"$PM" --merge a.txt b.txt > merged; status merge-stdout 0 $?
cp a.txt first.txt
"$PM" --merge -o first.txt first.txt b.txt 2> err; status merge-into-first 0 $?
cmp -s merged first.txt || { echo "FAIL merge-into-first: differs from the merge on the standard output"; fails=$((fails + 1)); }
# A write that fails half-way (here at a file size limit) leaves the old output.
i=0; : > big.txt
while [ $i -lt 60 ]; do printf '"Loaded_Programs=P%d"\r\n"Loaded_Frequencies=%d"\r\n' $i $i >> big.txt; i=$((i + 1)); done
(trap '' XFSZ; ulimit -f 1; "$PM" --csv -o keep.txt big.txt 2> err); status keep-file-too-large 1 $?
says keep-file-too-large "Write error: File too large"
same keep-file-too-large 'old\r\n' keep.txt
ls ./*.tmp > /dev/null 2>&1 && { echo "FAIL temporaries left:"; ls ./*.tmp; fails=$((fails + 1)); }

# The output through a link: the link stays, the file it names gets the content and keeps its mode.
printf 'old' > real.out; chmod 640 real.out; ln -s real.out link.out
"$PM" --field PresetName -o link.out a.txt; status link 0 $?
same link 'Alpha\r\n' real.out
[ -L link.out ] && [ "$(stat -c %a real.out)" = 640 ] || { echo "FAIL link: link or mode lost"; fails=$((fails + 1)); }
# What is not a regular file is written where it is.
"$PM" --field PresetName -o /dev/stdout a.txt > out; status dev-stdout 0 $?
same dev-stdout 'Alpha\r\n' out
"$PM" --field PresetName -o /dev/stdout a.txt | cat > out; status dev-stdout-pipe 0 $?
same dev-stdout-pipe 'Alpha\r\n' out

# Every mode reports a write error, to a named output and to the standard output.
for args in "--merge a.txt b.txt" "--csv a.txt" "--freqlist a.txt" "--field PresetName a.txt" \
            "--twogen a.txt b.txt" "--convert s1.txt base.txt" "--chain s1.txt base.txt"; do
    # shellcheck disable=SC2086
    "$PM" $args -o /dev/full 2> err; status "full output: $args" 1 $?
    says "full output: $args" "Write error: No space left on device"
    # shellcheck disable=SC2086
    "$PM" $args > /dev/full 2> err; status "full standard output: $args" 1 $?
    says "full standard output: $args" "Write error: No space left on device"
done
# --append adds to the file where it is; its failures say why.
"$PM" --csv --append -o /dev/full a.txt 2> err; status append-full 1 $?
says append-full "Write error: No space left on device"
"$PM" --csv --append -o nodir/out.txt a.txt 2> err; status append-nodir 1 $?
says append-nodir "Unable to open nodir/out.txt: No such file or directory"

# A base preset is looked up below --basedir only: one that climbs out is not read.
mkdir secret
printf '"Preset_Notes=secret notes"\r\n' > secret/s.txt
printf '"Base_Preset=../secret/s"\r\n' > climbs.txt
"$PM" --field Preset_Notes --basedir "$T/bases" climbs.txt > out; status base-outside 0 $?
same base-outside '\r\n' out

# Inputs of several megabytes take the heap ahead in one piece: every mode still writes every child.
awk 'BEGIN { f = "1"; for (i = 2; i <= 300; i++) f = f "," i
             for (i = 0; i < 9000; i++)
                 printf "\"[Preset]\"\r\n\"PresetName=C%d\"\r\n\"Loaded_Programs=P%d\"\r\n\"Loaded_Frequencies=%s=180\"\r\n\"[/Preset]\"\r\n", i, i, f }' > huge.txt
[ "$(wc -c < huge.txt)" -gt 8388608 ] || { echo "FAIL huge: input too small"; fails=$((fails + 1)); }
"$PM" --field PresetName huge.txt > out; status huge-field 0 $?
[ "$(wc -l < out)" = 9000 ] && [ "$(sed -n 9000p out)" = "$(printf 'C8999\r')" ] || { echo "FAIL huge-field"; fails=$((fails + 1)); }
"$PM" --csv huge.txt > out; status huge-csv 0 $?
[ "$(wc -l < out)" = 9000 ] && grep -q '^"P8999",CUST,,"","1,2,3,.*,300",,,180' out || { echo "FAIL huge-csv"; fails=$((fails + 1)); }
"$PM" --freqlist huge.txt > out; status huge-freqlist 0 $?
[ "$(sort -u out | wc -l)" = 1 ] && [ "$(wc -l < out)" = 9000 ] || { echo "FAIL huge-freqlist"; fails=$((fails + 1)); }

# Command-line mistakes: status 2, nothing run.
for args in "a.txt" "--csv --merge a.txt" "--bogus a.txt" "--var novalue --csv a.txt" "--csv --day x a.txt" \
            "--csv --second s2.txt a.txt" "--csv --field"; do
    # shellcheck disable=SC2086
    "$PM" $args > out 2> err; status "usage: $args" 2 $?
done

[ "$fails" -eq 0 ] && echo "all presetmerge checks passed"
[ "$fails" -eq 0 ]
