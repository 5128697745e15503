// What the site's host sends with which file, written once. The build writes
// from it the two files that hosts read in the site's folder, _headers
// (Netlify, Cloudflare Pages) and .htaccess (Apache httpd 2.4), and the file
// that an nginx host includes in its own configuration, beside the site. The
// site's tests hold what nginx and Apache send to _headers.
//
// HSTS is not here: it belongs to whoever holds the host's TLS, for every
// site of the host, not to one folder of it.
'use strict';

// No site may frame the site but those that the build names in
// PERUKO_FRAME_ANCESTORS, which it has checked to be sources and nothing
// more.
const kNoFrameAncestors = "'none'";

// With every answer, errors and redirects too. The page's own policy, in its
// <meta>, cannot say who may frame it. X-Frame-Options, for browsers older
// than frame-ancestors, names no other site: it goes once sites are named,
// since it would refuse them. The rest close what a static game never needs:
// sniffing a type, a referrer to anyone, and every powerful feature a page
// may ask a browser for (the game only reads typed lines and shows text).
const everyAnswer = (frameAncestors = kNoFrameAncestors) => [
  ['Content-Security-Policy', `frame-ancestors ${frameAncestors}`],
  ...(frameAncestors === kNoFrameAncestors ? [['X-Frame-Options', 'DENY']] : []),
  ['X-Content-Type-Options', 'nosniff'],
  ['Referrer-Policy', 'no-referrer'],
  [
    'Permissions-Policy',
    [
      'accelerometer',
      'autoplay',
      'camera',
      'clipboard-read',
      'clipboard-write',
      'compute-pressure',
      'display-capture',
      'encrypted-media',
      'fullscreen',
      'gamepad',
      'geolocation',
      'gyroscope',
      'hid',
      'identity-credentials-get',
      'idle-detection',
      'local-fonts',
      'magnetometer',
      'microphone',
      'midi',
      'otp-credentials',
      'payment',
      'picture-in-picture',
      'publickey-credentials-create',
      'publickey-credentials-get',
      'screen-wake-lock',
      'serial',
      'storage-access',
      'usb',
      'window-management',
      'xr-spatial-tracking',
    ]
      .map((feature) => `${feature}=()`)
      .join(', '),
  ],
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
// Their names, as a regular expression of nginx's and Apache's.
const revalidatedPattern = () => kRevalidated.map((file) => file.replace(/[.]/g, '\\.')).join('|');

function fileType(file) {
  const extension = file.slice(file.lastIndexOf('.') + 1);
  const found = kTypes.find((kind) => kind.extension === extension);
  if (!found) {
    throw new Error(`${file}: no type for .${extension} in web/build/headers.js`);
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
function headersFile(files, frameAncestors) {
  const rule = (address, headers) => [address, ...headers.map(([name, value]) => `  ${name}: ${value}`)].join('\n');
  return (
    [
      "# Written by the build from web/build/headers.js: the headers the site's host sends.",
      rule('/*', everyAnswer(frameAncestors)),
      rule('/', fileHeaders('index.html')),
      ...files.map((file) => rule(`/${file}`, fileHeaders(file))),
    ].join('\n\n') + '\n'
  );
}

// .htaccess: each module's part inside its <IfModule>, so that a server
// without one still serves the site, only without that part. Every rule is
// of AllowOverride FileInfo.
function htaccessFile(frameAncestors) {
  const quoted = (value) => `"${value.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
  const text = kTypes.filter(({text}) => text);
  return (
    [
      "# Written by the build from web/build/headers.js: the headers the site's host sends,",
      '# for Apache httpd 2.4 with AllowOverride FileInfo for this folder.',
      '<IfModule mod_mime.c>',
      ...kTypes.map(({extension, type}) => `    AddType ${type} .${extension}`),
      `    AddCharset utf-8 ${text.map(({extension}) => `.${extension}`).join(' ')}`,
      '</IfModule>',
      '# "always": on errors and redirects as well.',
      '<IfModule mod_headers.c>',
      ...everyAnswer(frameAncestors).map(([name, value]) => `    Header always set ${name} ${quoted(value)}`),
      `    <FilesMatch "^(${revalidatedPattern()})$">`,
      '        Header always set Cache-Control "no-cache"',
      '    </FilesMatch>',
      '</IfModule>',
      '# mod_deflate sends Vary: Accept-Encoding itself.',
      '<IfModule mod_deflate.c>',
      '    <IfModule mod_filter.c>',
      `        AddOutputFilterByType DEFLATE ${text.map(({type}) => type).join(' ')}`,
      '    </IfModule>',
      '</IfModule>',
    ].join('\n') + '\n'
  );
}

// nginx's file, for a host to include in a server block of its own: nginx
// reads nothing from the site's folder. Its comments are for that host.
function nginxFile(frameAncestors) {
  const headers = (indent) =>
    everyAnswer(frameAncestors).map(([name, value]) => `${indent}add_header ${name} "${value}" always;`);
  // text/html takes the charset, and is compressed, without being named.
  const text = kTypes
    .filter(({text, type}) => text && type !== 'text/html')
    .map(({type}) => type)
    .join(' ');
  return (
    [
      '# The site at /peruko-quiz/ on an nginx host, from the folder',
      "# /var/www/peruko-quiz/ (the site's files, as the build writes them in",
      '# site/). Include this file inside a server block:',
      '#',
      '#     include /etc/nginx/snippets/peruko-quiz.conf;',
      '#',
      '# To serve it from another folder, change the one path in the alias below.',
      "# The headers are those of the site's _headers file; the site's tests hold",
      '# what nginx sends to it.',
      '',
      '# The address without its slash: nginx does not redirect a folder of static',
      '# files by itself.',
      'location = /peruko-quiz {',
      ...headers('    '),
      '    # Relative, so that it holds behind a proxy that speaks TLS for nginx.',
      '    absolute_redirect off;',
      '    return 301 /peruko-quiz/;',
      '}',
      '',
      "# ^~: before the server's own regular expressions, such as one for .js or",
      '# .php files elsewhere on the host.',
      'location ^~ /peruko-quiz/ {',
      '    alias /var/www/peruko-quiz/;',
      '    index index.html;',
      '',
      '    # A types block replaces the whole map rather than adding to it, so it',
      "    # names every kind of file of the site. Debian's mime.types has no",
      '    # .webmanifest, and calls .js application/javascript.',
      '    types {',
      ...kTypes.map(({extension, type}) => `        ${type} ${extension};`),
      '    }',
      '    default_type application/octet-stream;',
      '    # text/html takes the charset by default.',
      '    charset utf-8;',
      `    charset_types ${text};`,
      '',
      '    # text/html is always compressed once gzip is on. A main configuration',
      '    # without Debian\'s "gzip on" leaves it off, so this file turns it on.',
      '    gzip on;',
      "    # zlib's own default, as Apache's: nginx's 1 leaves the page 3 KB larger.",
      '    gzip_comp_level 6;',
      '    gzip_vary on;',
      `    gzip_types ${text};`,
      '',
      '    # "always": on errors and redirects as well.',
      ...headers('    '),
      '',
      '    # Asked of the host again before each use, so that a new build shows at',
      '    # once. An add_header here drops every one inherited from above: they',
      '    # are all said again.',
      `    location ~ ^/peruko-quiz/(${revalidatedPattern()})$ {`,
      `        add_header ${kRevalidate[0]} "${kRevalidate[1]}" always;`,
      ...headers('        '),
      '    }',
      '}',
    ].join('\n') + '\n'
  );
}

module.exports = {everyAnswer, fileHeaders, headersFile, htaccessFile, nginxFile};
