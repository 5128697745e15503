#!/usr/bin/env bash
# The SCORM packages as a learning platform reads them: each manifest valid
# against the schemas that its package carries, by xmllint; one
# organization, one item and one resource, a SCO that launches the page; no
# mastery score, which is the teacher's to set in the platform; every file
# of the package listed in the resource, and every file listed there in the
# package; and the page in it the web build's, byte for byte. Then broken
# packages, each of which must be refused for its own fault.
#
#   scorm_packages_test.sh PAGE FOLDER
#
# checks FOLDER/scorm12 and FOLDER/scorm2004 against PAGE, with the xmllint
# of XMLLINT, or else of the PATH.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 PAGE FOLDER" >&2
    exit 2
fi
tests=$(cd "$(dirname "$0")" && pwd)
page=$1
page_name=$(basename "$page")
folder=$2
xmllint=${XMLLINT:-xmllint}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

readonly title=ペルコクイズ
# What differs between the editions, besides their schemas: ADL's namespace,
# the spelling of its attribute that makes a resource a SCO, and the
# schemaversion.
declare -A adl_namespace=([scorm12]=http://www.adlnet.org/xsd/adlcp_rootv1p2 [scorm2004]=http://www.adlnet.org/xsd/adlcp_v1p3)
declare -A scorm_type=([scorm12]=scormtype [scorm2004]=scormType)
declare -A schemaversion=([scorm12]=1.2 [scorm2004]="2004 4th Edition")

# An element by its name alone: the schemas have already refused one in
# another namespace, and xmllint's --xpath cannot be given prefixes.
e() { printf "*[local-name()='%s']" "$1"; }
manifest_element="/$(e manifest)"
organization="$manifest_element/$(e organizations)/$(e organization)"
resource="$manifest_element/$(e resources)/$(e resource)"

# An XPath's value in the manifest, which must be the one wanted.
expect() {
    local manifest=$1 xpath=$2 wanted=$3 what=$4 found
    found=$("$xmllint" --xpath "$xpath" "$manifest")
    if [ "$found" != "$wanted" ]; then
        echo "$what is \"$found\", not \"$wanted\""
        return 1
    fi
}

# Prints the package's first fault and fails, or passes in silence. It runs
# in a condition, where errexit does not reach: each step tests its own
# failure.
check_package() {
    local edition=$1 package=$2
    local manifest=$package/imsmanifest.xml
    if [ ! -f "$manifest" ]; then
        echo "no imsmanifest.xml at the package's root"
        return 1
    fi

    # The package's own schemas, in a folder of the test's beside the
    # schema that imports them both.
    local schemas
    schemas=$(mktemp -d -p "$work")
    find "$package" -maxdepth 1 -type f \( -name '*.xsd' -o -name '*.dtd' \) -exec cp {} "$schemas" \;
    cp "$tests/$edition.xsd" "$schemas/manifest.xsd"
    if [ "$edition" = scorm12 ]; then
        # SCORM 1.2's ims_xml.xsd binds the XML namespace as its default
        # namespace, which XML's namespaces forbid and libxml2 refuses:
        # without that one declaration it is the same schema.
        sed 's| xmlns="http://www.w3.org/XML/1998/namespace"||' "$package/ims_xml.xsd" >"$schemas/ims_xml.xsd"
        if cmp -s "$package/ims_xml.xsd" "$schemas/ims_xml.xsd"; then
            echo "ims_xml.xsd no longer binds the XML namespace as its default namespace: validate against it as it stands"
            return 1
        fi
    fi
    local report
    if ! report=$("$xmllint" --noout --schema "$schemas/manifest.xsd" "$manifest" 2>&1); then
        echo "imsmanifest.xml fails its schemas: $report"
        return 1
    fi

    # What the schemas let through.
    expect "$manifest" "string($manifest_element/$(e metadata)/$(e schema))" "ADL SCORM" "the metadata's schema" || return 1
    expect "$manifest" "string($manifest_element/$(e metadata)/$(e schemaversion))" "${schemaversion[$edition]}" \
        "the schemaversion" || return 1
    expect "$manifest" "count($organization)" 1 "the number of organizations" || return 1
    expect "$manifest" "count(//$(e item))" 1 "the number of items" || return 1
    expect "$manifest" "count($resource)" 1 "the number of resources" || return 1
    expect "$manifest" "string($organization/$(e title))" "$title" "the organization's title" || return 1
    expect "$manifest" "string($organization/$(e item)/$(e title))" "$title" "the item's title" || return 1
    expect "$manifest" "string($organization/$(e item)/@identifierref) = string($resource/@identifier)" true \
        "that the item plays the resource" || return 1
    local type="adlcp:${scorm_type[$edition]}"
    expect "$manifest" \
        "string($resource/@*[namespace-uri()='${adl_namespace[$edition]}' and local-name()='${scorm_type[$edition]}'])" \
        sco "the resource's $type, which makes it a SCO," || return 1
    expect "$manifest" "string($resource/@href)" "$page_name" "the resource's launch file" || return 1
    expect "$manifest" "count(//$(e masteryscore) | //$(e minNormalizedMeasure))" 0 \
        "the number of mastery scores, which are the teacher's to set," || return 1

    # The schemas that a platform that validates looks for beside the
    # manifest.
    local locations i
    read -ra locations <<<"$("$xmllint" --xpath "string($manifest_element/@*[local-name()='schemaLocation'])" "$manifest")"
    if [ ${#locations[@]} -eq 0 ]; then
        echo "imsmanifest.xml names no schemaLocation"
        return 1
    fi
    for ((i = 1; i < ${#locations[@]}; i += 2)); do
        if [ ! -f "$package/${locations[i]}" ]; then
            echo "the schemaLocation ${locations[i]} is not in the package"
            return 1
        fi
    done

    local listed present unlisted missing
    listed=$("$xmllint" --xpath "$resource/$(e file)/@href" "$manifest" 2>/dev/null | sed 's/^ href="\(.*\)"$/\1/' |
        LC_ALL=C sort -u)
    present=$(cd "$package" && find . -type f ! -path ./imsmanifest.xml -printf '%P\n' | LC_ALL=C sort)
    unlisted=$(LC_ALL=C comm -13 <(echo "$listed") <(echo "$present"))
    missing=$(LC_ALL=C comm -23 <(echo "$listed") <(echo "$present"))
    if [ -n "$unlisted" ]; then
        echo "in the package but not listed in its resource: $unlisted"
        return 1
    fi
    if [ -n "$missing" ]; then
        echo "listed in the resource but not in the package: $missing"
        return 1
    fi
    if ! cmp -s "$package/$page_name" "$page"; then
        echo "$page_name is not the web build's page, byte for byte"
        return 1
    fi
}

for edition in scorm12 scorm2004; do
    if ! fault=$(check_package "$edition" "$folder/$edition"); then
        echo "FAIL: $edition: $fault"
        exit 1
    fi
    echo "ok: $edition"
done

# A broken package: the web build's, with one of its files changed by a sed
# script, refused with words that name its fault.
status=0
refused() {
    local edition=$1 file=$2 change=$3 words=$4
    local broken fault
    broken=$(mktemp -d -p "$work")
    cp -R "$folder/$edition/." "$broken"
    sed -i -e "$change" "$broken/$file"
    if cmp -s "$folder/$edition/$file" "$broken/$file"; then
        echo "FAIL: $edition: '$change' changes nothing in $file"
        status=1
    elif fault=$(check_package "$edition" "$broken"); then
        echo "FAIL: $edition with '$change' in $file: not refused"
        status=1
    elif [[ $fault != *"$words"* ]]; then
        echo "FAIL: $edition with '$change' in $file: refused, but not for \"$words\": $fault"
        status=1
    else
        echo "ok: $edition with '$change' in $file: $fault"
    fi
}

imsss=http://www.imsglobal.org/xsd/imsss
objective="<imsss:sequencing xmlns:imsss=\"$imsss\"><imsss:objectives><imsss:primaryObjective objectiveID=\"passed\" satisfiedByMeasure=\"true\"><imsss:minNormalizedMeasure>0.8</imsss:minNormalizedMeasure></imsss:primaryObjective></imsss:objectives></imsss:sequencing>"
# 2004's attribute misspelt, as 1.2 spells it, which 2004's lax wildcards
# let through; 1.2's strict one refuses 2004's spelling.
refused scorm2004 imsmanifest.xml 's/adlcp:scormType=/adlcp:scormtype=/' 'adlcp:scormType, which makes it a SCO'
refused scorm12 imsmanifest.xml 's/adlcp:scormtype=/adlcp:scormType=/' 'fails its schemas'
# ADL's own schema holds the attribute to its values.
refused scorm2004 imsmanifest.xml 's/scormType="sco"/scormType="SCO"/' 'fails its schemas'
refused scorm2004 imsmanifest.xml 's/2004 4th Edition/2004 3rd Edition/' 'the schemaversion'
refused scorm12 imsmanifest.xml \
    's|</organization>|<item identifier="again" identifierref="peruko-quiz-page"><title>again</title></item></organization>|' \
    'the number of items'
refused scorm2004 imsmanifest.xml 's|<title>ペルコクイズ</title>|<title>Peruko Quiz</title>|' "the organization's title"
refused scorm12 imsmanifest.xml 's/ href="peruko-quiz.html">/ href="index.html">/' "the resource's launch file"
# A mastery score, in each edition's words: the 2004 one in a namespace
# whose schema the package leaves out, which the wildcard lets through.
refused scorm12 imsmanifest.xml 's|</item>|<adlcp:masteryscore>80</adlcp:masteryscore></item>|' 'mastery scores'
refused scorm2004 imsmanifest.xml "s|</item>|$objective</item>|" 'mastery scores'
refused scorm2004 imsmanifest.xml 's/adlcp_v1p3.xsd">/adlcp.xsd">/' 'the schemaLocation adlcp.xsd'
refused scorm2004 imsmanifest.xml '/<file href="xml.xsd"\/>/d' 'not listed in its resource: xml.xsd'
refused scorm12 imsmanifest.xml '/<file href="peruko-quiz.html"\/>/d' 'not listed in its resource: peruko-quiz.html'
refused scorm12 imsmanifest.xml 's|</resource>|<file href="sounds.js"/></resource>|' 'not in the package: sounds.js'
# shellcheck disable=SC2016 # sed's $, the last line
refused scorm2004 peruko-quiz.html '$a <!-- -->' "not the web build's page"
exit "$status"
