#!/usr/bin/env node
// The tool service for a school's learning platform: see src/cli.js.
'use strict';

require('../src/cli.js').run(process.argv.slice(2));
