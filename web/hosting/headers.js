// What the site's host sends with which file, written once. The build writes
// from it the two files that hosts read beside the site: _headers (Netlify,
// Cloudflare Pages) and .htaccess (Apache httpd 2.4). nginx has its own file,
// nginx.conf beside this one, which the site's tests hold to _headers.
//
// HSTS is not here: it belongs to whoever holds the host's TLS, for every
// site of the host, not to one folder of it.
'use strict';

// With every answer, errors and redirects too. The page's own policy, in its
// <meta>, cannot forbid framing; the rest close what a static game never
// needs: sniffing a type, a referrer to anyone, and every powerful feature a
// page may ask a browser for (the game only reads typed lines and shows text).
const kEveryAnswer = [
  ['Content-Security-Policy', "frame-ancestors 'none'"],
  ['X-Frame-Options', 'DENY'],
  ['X-Content-Type-Options', 'nosniff'],
  ['Referrer-Policy', 'no-referrer'],
  ['Permissions-Policy', [
    'accelerometer', 'autoplay', 'camera', 'clipboard-read', 'clipboard-write', 'compute-pressure',
    'display-capture', 'encrypted-media', 'fullscreen', 'gamepad', 'geolocation', 'gyroscope', 'hid',
    'identity-credentials-get', 'idle-detection', 'local-fonts', 'magnetometer', 'microphone', 'midi',
    'otp-credentials', 'payment', 'picture-in-picture', 'publickey-credentials-create',
    'publickey-credentials-get', 'screen-wake-lock', 'serial', 'storage-access', 'usb',
    'window-management', 'xr-spatial-tracking',
  ].map((feature) => `${feature}=()`).join(', ')],
];

// Each kind of file of the site, by its name's ending. Text is UTF-8, and it
// is what a host compresses: the PNGs are compressed already.
const kTypes = [
  {extension: 'html', type: 'text/html', text: true},
  {extension: 'js', type: 'text/javascript', text: true},
  {extension: 'webmanifest', type: 'application/manifest+json', text: true},
  {extension: 'svg', type: 'image/svg+xml', text: true},
  {extension: 'png', type: 'image/png', text: false},
];

// Asked of the host again before each use: a browser without the worker then
// sees a new build at once, and the worker's own update check finds it.
const kRevalidated = ['index.html', 'service-worker.js'];
const kRevalidate = ['Cache-Control', 'no-cache'];

function fileType(file) {
  const extension = file.slice(file.lastIndexOf('.') + 1);
  const found = kTypes.find((kind) => kind.extension === extension);
  if (!found) {
    throw new Error(`${file}: no type for .${extension} in web/hosting/headers.js`);
  }
  return found;
}

const contentType = ({type, text}) => (text ? `${type}; charset=utf-8` : type);

// The headers of one file of the site beyond those of every answer, by its
// address relative to the site.
function fileHeaders(file) {
  const headers = [['Content-Type', contentType(fileType(file))]];
  if (kRevalidated.includes(file)) {
    headers.push(kRevalidate);
  }
  return headers;
}

// _headers: one rule for every answer, then one for each file, by its exact
// address, since these hosts join a header that two matching rules give into
// one list. The site's folder itself is its index.html.
function headersFile(files) {
  const rule = (address, headers) => [address, ...headers.map(([name, value]) => `  ${name}: ${value}`)].join('\n');
  return [
    '# Written by the build from web/hosting/headers.js: the headers the site\'s host sends.',
    rule('/*', kEveryAnswer),
    rule('/', fileHeaders('index.html')),
    ...files.map((file) => rule(`/${file}`, fileHeaders(file))),
  ].join('\n\n') + '\n';
}

// .htaccess: each module's part inside its <IfModule>, so that a server
// without one still serves the site, only without that part. Every rule is
// of AllowOverride FileInfo.
function htaccessFile() {
  const quoted = (value) => `"${value.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
  const text = kTypes.filter(({text}) => text);
  const revalidated = kRevalidated.map((file) => file.replace(/[.]/g, '\\.')).join('|');
  return [
    '# Written by the build from web/hosting/headers.js: the headers the site\'s host sends,',
    '# for Apache httpd 2.4 with AllowOverride FileInfo for this folder.',
    '<IfModule mod_mime.c>',
    ...kTypes.map(({extension, type}) => `    AddType ${type} .${extension}`),
    `    AddCharset utf-8 ${text.map(({extension}) => `.${extension}`).join(' ')}`,
    '</IfModule>',
    '# "always": on errors and redirects as well.',
    '<IfModule mod_headers.c>',
    ...kEveryAnswer.map(([name, value]) => `    Header always set ${name} ${quoted(value)}`),
    `    <FilesMatch "^(${revalidated})$">`,
    '        Header always set Cache-Control "no-cache"',
    '    </FilesMatch>',
    '</IfModule>',
    '# mod_deflate sends Vary: Accept-Encoding itself.',
    '<IfModule mod_deflate.c>',
    '    <IfModule mod_filter.c>',
    `        AddOutputFilterByType DEFLATE ${text.map(({type}) => type).join(' ')}`,
    '    </IfModule>',
    '</IfModule>',
  ].join('\n') + '\n';
}

module.exports = {kEveryAnswer, kTypes, fileHeaders, headersFile, htaccessFile};
