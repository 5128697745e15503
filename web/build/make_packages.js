// The game for a school's learning platform: the page as a SCORM package, one
// for SCORM 1.2, which every platform still plays, and one for SCORM 2004 4th
// Edition. Each is a folder that dist zips as it stands: the page, byte for
// byte, as the package's one SCO; the schemas that its manifest names, at
// its root beside the manifest, where a platform that validates looks for
// them; and the manifest, imsmanifest.xml, whose one resource lists every
// other file of the folder.
//
//   node make_packages.js --version=VERSION PAGE SCHEMAS FOLDER
//
// writes FOLDER/scorm12 and FOLDER/scorm2004 from PAGE and from the schemas
// in SCHEMAS/1.2 and SCHEMAS/2004, each folder made anew, so that no file of
// an earlier build stays in a package unlisted. VERSION is the project's,
// the manifest's version.
'use strict';

const {parseArgs} = require('node:util');
const fs = require('node:fs');
const path = require('node:path');

const kTitle = 'ペルコクイズ';
const kXmlSchemaInstance = 'http://www.w3.org/2001/XMLSchema-instance';

// Each edition's namespaces and the schema file of each. ADL's attribute that
// makes the resource a SCO is spelt scormtype in 1.2 and scormType in 2004;
// the 2004 schemas let a misspelt one through unseen, and a platform may
// then launch the page as an asset, which has no run-time API to report to.
const kEditions = [
  {
    folder: 'scorm12',
    schemas: '1.2',
    schemaversion: '1.2',
    contentPackaging: {namespace: 'http://www.imsproject.org/xsd/imscp_rootv1p1p2', schema: 'imscp_rootv1p1p2.xsd'},
    adl: {namespace: 'http://www.adlnet.org/xsd/adlcp_rootv1p2', schema: 'adlcp_rootv1p2.xsd'},
    scormType: 'scormtype',
  },
  {
    folder: 'scorm2004',
    schemas: '2004',
    schemaversion: '2004 4th Edition',
    contentPackaging: {namespace: 'http://www.imsglobal.org/xsd/imscp_v1p1', schema: 'imscp_v1p1.xsd'},
    adl: {namespace: 'http://www.adlnet.org/xsd/adlcp_v1p3', schema: 'adlcp_v1p3.xsd'},
    scormType: 'scormType',
  },
];

function fail(message) {
  console.error(`make_packages.js: ${message}`);
  process.exit(1);
}

const escaped = (text) =>
  text.replace(/[&<>"]/g, (character) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'})[character]);

// No mastery score, no objective with a minimum: the teacher sets the score
// that passes in the platform, which would otherwise be bound by ours.
function manifest(edition, {version, page, files}) {
  const {contentPackaging, adl} = edition;
  const schemaLocation = [contentPackaging, adl].map(({namespace, schema}) => `${namespace} ${schema}`).join(' ');
  return `<?xml version="1.0" encoding="UTF-8"?>
<manifest identifier="peruko-quiz" version="${escaped(version)}"
    xmlns="${contentPackaging.namespace}"
    xmlns:adlcp="${adl.namespace}"
    xmlns:xsi="${kXmlSchemaInstance}"
    xsi:schemaLocation="${schemaLocation}">
  <metadata>
    <schema>ADL SCORM</schema>
    <schemaversion>${edition.schemaversion}</schemaversion>
  </metadata>
  <organizations default="peruko-quiz-organization">
    <organization identifier="peruko-quiz-organization">
      <title>${kTitle}</title>
      <item identifier="peruko-quiz-item" identifierref="peruko-quiz-page">
        <title>${kTitle}</title>
      </item>
    </organization>
  </organizations>
  <resources>
    <resource identifier="peruko-quiz-page" type="webcontent" adlcp:${edition.scormType}="sco" href="${page}">
${files.map((file) => `      <file href="${file}"/>\n`).join('')}    </resource>
  </resources>
</manifest>
`;
}

function writePackage(edition, {version, page, schemas, folder}) {
  const packageFolder = path.join(folder, edition.folder);
  const schemaFolder = path.join(schemas, edition.schemas);
  const schemaFiles = fs
    .readdirSync(schemaFolder, {withFileTypes: true})
    .filter((entry) => entry.isFile())
    .map((entry) => entry.name)
    .sort();
  const pageFile = path.basename(page);
  const files = [pageFile, ...schemaFiles];
  // A name goes into the manifest as a URI as it stands.
  for (const file of files) {
    if (!/^[A-Za-z0-9._-]+$/.test(file)) {
      fail(`${file}: a package's files are named with letters, digits, '.', '_' and '-' only`);
    }
  }
  for (const {schema} of [edition.contentPackaging, edition.adl]) {
    if (!schemaFiles.includes(schema)) {
      fail(`${schemaFolder} lacks ${schema}, which the manifest names`);
    }
  }
  fs.rmSync(packageFolder, {recursive: true, force: true});
  fs.mkdirSync(packageFolder, {recursive: true});
  fs.copyFileSync(page, path.join(packageFolder, pageFile));
  for (const file of schemaFiles) {
    fs.copyFileSync(path.join(schemaFolder, file), path.join(packageFolder, file));
  }
  fs.writeFileSync(path.join(packageFolder, 'imsmanifest.xml'), manifest(edition, {version, page: pageFile, files}));
}

function main() {
  const kUsage = 'usage: node make_packages.js --version=VERSION PAGE SCHEMAS FOLDER';
  let options;
  try {
    options = parseArgs({options: {version: {type: 'string'}}, allowPositionals: true});
  } catch (error) {
    fail(`${error.message}\n${kUsage}`);
  }
  const {version} = options.values;
  const [page, schemas, folder] = options.positionals;
  if (!version || !folder || options.positionals.length > 3) {
    fail(kUsage);
  }
  for (const edition of kEditions) {
    writePackage(edition, {version, page, schemas, folder});
  }
}

main();
