# Picture statistics of the meadow's default view for the Wayland scripts
# (sourced after lib.sh; ImageMagick).  The regions and thresholds are those
# of meadow_picture.sh (see there): with the default view of an 800 by 600
# picture the ground fills rows ~222 to ~446, NEAR (columns 250..549, rows
# 425..444) is ground no tuft covers, LOWER (columns 150..649, rows
# 300..439) the lower half's part of the ground, BELOW (rows 460..599) lies
# under the ground's near edge, and the tufts stand in rows 100..419.

# region_stats FILE X Y W H: "black earth green other total" pixel counts.
# Black: r+g+b < 30; green: g above r and b; earth: browns and greys (r >= b).
region_stats() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -format %c histogram:info:- | awk '
  { n = $1; sub(/:/, "", n); s = $0; sub(/^[^(]*\(/, "", s); sub(/\).*/, "", s); gsub(/ /, "", s)
    split(s, v, ","); r = v[1] + 0; g = v[2] + 0; b = v[3] + 0; t += n
    if (r + g + b < 30) k += n; else if (g > r && g > b) gr += n; else if (r >= b) e += n; else o += n }
  END { printf "%d %d %d %d %d\n", k, e, gr, o, t }'
}

# changed_stats A B X Y W H: "changed green": pixels that differ between the
# two pictures, and how many of those are green in at least one of them.
changed_stats() {
  convert "$1" -crop "${5}x${6}+${3}+${4}" +repage -depth 8 rgb:- | od -An -v -tu1 -w3 >"$TMP/a.px"
  convert "$2" -crop "${5}x${6}+${3}+${4}" +repage -depth 8 rgb:- | od -An -v -tu1 -w3 >"$TMP/b.px"
  paste "$TMP/a.px" "$TMP/b.px" | awk '
  $1 != $4 || $2 != $5 || $3 != $6 { c++; if (($2 > $1 && $2 > $3) || ($5 > $4 && $5 > $6)) gc++ }
  END { printf "%d %d\n", c + 0, gc + 0 }'
}

# ground FILE: whether FILE shows the ground in LOWER and NEAR and nothing
# in BELOW; when not, WHY says what is missing.
ground() {
  set -- "$1" $(region_stats "$1" 150 300 500 140)
  WHY="$1: LOWER is not ground (black $2 earth $3 green $4 other $5)"
  [ $(( ($3 + $4) * 100 )) -ge $(( $6 * 95 )) ] || return 1
  WHY="$1: no earth colours in LOWER ($3 of $6)"
  [ $(( $3 * 100 )) -ge $(( $6 * 10 )) ] || return 1
  set -- "$1" $(region_stats "$1" 0 460 800 140)
  WHY="$1: BELOW is not the black background (black $2 of $6)"
  [ $(( $2 * 100 )) -ge $(( $6 * 99 )) ] || return 1
  set -- "$1" $(region_stats "$1" 250 425 300 20)
  WHY="$1: NEAR is not ground (earth $3 green $4 of $6)"
  [ $(( ($3 + $4) * 100 )) -ge $(( $6 * 99 )) ] || return 1
}

# swaying A B: whether the grass moved between pictures A and B (taken a
# second apart) while the ground away from the tufts stayed still; WHY says
# what is wrong when not.
swaying() {
  set -- "$1" "$2" $(changed_stats "$1" "$2" 0 100 800 320)
  WHY="the grass does not move ($3 pixels changed in a second)"
  [ "$3" -ge 2000 ] || return 1
  WHY="changed pixels are not grass ($4 green of $3)"
  [ $(( $4 * 100 )) -ge $(( $3 * 95 )) ] || return 1
  MOVED=$3
  set -- "$1" "$2" $(changed_stats "$1" "$2" 250 425 300 20)
  WHY="the ground away from the tufts changed ($3 pixels)"
  [ "$3" -eq 0 ] || return 1
}

# lit FILE: the number of pixels of FILE that are not black.
lit() {
  set -- $(region_stats "$1" 0 0 800 600)
  echo $(( $5 - $1 ))
}
