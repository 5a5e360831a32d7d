// A whole game on a headless terminal emulator, UTF-8 or code page 437, over scripts/serve
// (a telnet caller) or over rzdrop with a DOOR32.SYS socket behind a raw socat relay (no
// telnet at all, as a host's relay is). Every clear must leave the cursor home, the box
// characters must be their glyphs, no screen may show a negotiation byte or the terminal
// probe, and everything typed must arrive.
// A third way is a host that translates code pages itself: a UTF-8 caller, the door's side
// code page 437 (the door must find code page 437 through it, and the glyphs still arrive).
// Usage: node game_e2e.js serve|relay|host utf-8|cp437 BIN_DIR SOURCE_DIR
// Exit 0 passed, 1 failed, 77 skipped (the emulator package is not installed).
'use strict';

const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');

let Caller, CP437_HIGH;
try {
  ({ Caller, CP437_HIGH } = require('./caller.js'));
} catch (e) {
  if (e.code !== 'MODULE_NOT_FOUND') throw e;
  console.log('skipped: @xterm/headless is not installed (scripts/install-deps runs npm ci in tests/terminal)');
  process.exit(77);
}

const [via, charset] = process.argv.slice(2);
const [binDir, srcDir] = process.argv.slice(4, 6).map((d) => path.resolve(d));
if (!['serve', 'relay', 'host'].includes(via) || !['utf-8', 'cp437'].includes(charset) || !srcDir || !binDir) {
  console.error('usage: node game_e2e.js serve|relay|host utf-8|cp437 BIN_DIR SOURCE_DIR');
  process.exit(2);
}
// The terminal as the door sees it.
const doorCharset = via === 'host' ? 'cp437' : charset;

// Checks that fail for a known fault of another part, in the runs it shows in: run and
// reported, not counted.
const PENDING = [];
function pendingWhy(name) {
  const p = PENDING.find(([n, when]) => n === name && when());
  return p ? p[2] : null;
}

// Each check's failures, in the order checked.
const results = new Map();
function check(name, ok, detail) {
  if (!results.has(name)) results.set(name, []);
  if (!ok) results.get(name).push(detail);
}
// The failures of the checks that count; the pending ones are reported.
function verdict() {
  const out = [];
  for (const [name, failed] of results) {
    const why = pendingWhy(name);
    if (why && failed.length) console.log(`pending check "${name}" fails (${why}): ${failed.length}x, first: ${failed[0].split('\n')[0]}`);
    else if (why) console.log(`pending check "${name}" now passes: enable it`);
    else out.push(...failed.map((f) => `${name}: ${f}`));
  }
  return out;
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'rz-xterm-'));
const children = [];
let stderrFile = null;

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// Starts a program in a process group of its own, so that it and all it starts can go.
function start(program, args, env, output) {
  const out = fs.openSync(output, 'a');
  const child = spawn(program, args, { env, detached: true, stdio: ['ignore', out, out] });
  fs.closeSync(out);
  child.exited = new Promise((r) => child.once('exit', (code) => r(code)));
  children.push(child);
  return child;
}

async function waitForFile(file, text, timeoutMs) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const body = fs.existsSync(file) ? fs.readFileSync(file, 'latin1') : '';
    if (body.includes(text)) return body;
    if (Date.now() > until) throw new Error(`no "${text}" in ${file} within ${timeoutMs} ms:\n${body}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

function timedOut(promise, ms) {
  return Promise.race([promise, new Promise((r) => setTimeout(() => r('timeout'), ms))]);
}

async function stopAll() {
  for (const child of children) {
    if (child.exitCode !== null || child.signalCode !== null) continue;
    try { process.kill(-child.pid, 'SIGTERM'); } catch { /* gone */ }
    if ((await timedOut(child.exited, 10000)) === 'timeout') {
      try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
    }
  }
  // The process groups' other members (a call's door) go with the group.
  for (const child of children) {
    try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
  }
}

// The demo board's player file: 52-byte records, name counted, points at 44.
function players(file) {
  const b = fs.existsSync(file) ? fs.readFileSync(file) : Buffer.alloc(0);
  const out = [];
  for (let at = 0; at + 52 <= b.length; at += 52) {
    out.push({ name: b.toString('latin1', at + 1, at + 1 + b[at]), points: b.readInt32LE(at + 44) });
  }
  return out;
}

function cleanEnv(extra) {
  const env = {};
  for (const [k, v] of Object.entries(process.env)) {
    if (/^LINTEL_|^LNTDEBUG$|^CAPFILE$/.test(k)) continue;
    env[k] = v;
  }
  return { ...env, TMPDIR: tmp, ...extra };
}

// scripts/serve: the caller's name at its prompt, then the door.
async function viaServe(caller, port) {
  const log = path.join(tmp, 'serve.log');
  stderrFile = log;
  start(path.join(srcDir, 'scripts/serve'), [String(port)], cleanEnv({ RZ_BIN_DIR: binDir }), log);
  const body = await waitForFile(log, 'Ctrl-C stops the server', 30000);
  const demo = /\(files in ([^)]*)\)/.exec(body)[1];
  await caller.connect(port);
  return { demo, finished: () => waitForFile(log, 'left the door with exit code', 15000) };
}

// rzdrop behind socat: the door's DOOR32.SYS names descriptor 3, one end of the socket
// pair that socat relays to the caller's TCP connection byte for byte.
async function viaRelay(caller, port) {
  const demo = path.join(tmp, 'demo');
  const made = spawnSync(path.join(srcDir, 'demo/make-demo'), [demo], { stdio: 'inherit' });
  if (made.status !== 0) throw new Error('demo/make-demo failed');
  const qtool = spawnSync(path.join(binDir, 'rzqtool'), ['/R'], { cwd: path.join(demo, 'door'), stdio: 'ignore' });
  if (qtool.status !== 0) throw new Error('rzqtool /R failed');
  const drop = path.join(tmp, 'DOOR32.SYS');
  fs.writeFileSync(drop, ['2', '3', '38400', 'Relay Host 1.0', '1', 'Tess Tester', 'Tess Tester', '10', '30', '1', '1']
    .map((l) => l + '\r\n').join(''));
  const wrapper = path.join(tmp, 'door.sh');
  fs.writeFileSync(wrapper, `#!/bin/sh\nexec '${binDir}/rzdrop' '${drop}' '${demo}/door/RZ.CNF'\n`, { mode: 0o755 });
  const log = path.join(tmp, 'relay.log');
  stderrFile = log;
  const socat = start('socat', [`TCP-LISTEN:${port},bind=127.0.0.1,reuseaddr`, `EXEC:${wrapper},fdin=3,fdout=3`],
    cleanEnv({ LINTEL_CONSOLE: 'none' }), log);
  if (caller) await caller.connect(port);
  return { demo, finished: () => timedOut(socat.exited, 15000) };
}

async function connectTo(port, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await new Promise((resolve, reject) => {
        const s = net.connect(port, '127.0.0.1');
        s.once('connect', () => resolve(s));
        s.once('error', reject);
      });
    } catch (e) {
      if (Date.now() > until) throw new Error(`nothing listens on port ${port}: ${e.message}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}

// The relay behind a host that translates: code page 437 from the door goes to the caller
// as UTF-8, the caller's UTF-8 to the door as code page 437.
async function viaTranslatingHost(caller, port) {
  const inner = await freePort();
  const run = await viaRelay(null, inner);
  const door = await connectTo(inner);
  const cp437Of = new Map([...CP437_HIGH].map((ch, i) => [ch, 0x80 + i]));
  const decoder = new TextDecoder('utf-8');
  let doorFF = 0;
  const server = net.createServer((client) => {
    server.close();
    client.setNoDelay(true);
    door.on('data', (b) => {
      let text = '';
      for (const x of b) {
        if (x === 255) doorFF++;
        text += x < 0x80 ? String.fromCharCode(x) : CP437_HIGH[x - 0x80];
      }
      client.write(Buffer.from(text, 'utf8'));
    });
    client.on('data', (b) => {
      const out = [];
      for (const ch of decoder.decode(b, { stream: true })) {
        const c = ch.codePointAt(0);
        out.push(c < 0x80 ? c : (cp437Of.get(ch) ?? 0x3f));
      }
      door.write(Buffer.from(out));
    });
    door.on('close', () => client.end());
    client.on('close', () => door.destroy());
    door.on('error', () => {});
    client.on('error', () => {});
  });
  await new Promise((r) => server.listen(port, '127.0.0.1', r));
  await caller.connect(port);
  return { ...run, doorFF: () => doorFF };
}

// One won game: the title, no help, F A T, a guess refused past the word's length, the
// word guessed, no second game, no clue, the winners' list shown, no comment.
// The Enter for the title is typed ahead, before the door has started (and probed the
// terminal): it must still count.
async function playGame(caller, name) {
  if (via === 'serve') {
    await caller.answer('Your name (Enter for a guest): ', name + '\r');
    try {
      await caller.waitFor('Press (Enter) to continue:', 5000);
    } catch {
      check('the name prompt ends at every Enter', false, `Enter as ${JSON.stringify(caller.enter)} did not end it`);
      caller.send(Buffer.from('\n'));
      await caller.waitFor('Press (Enter) to continue:');
    }
  } else {
    caller.type('\r');
    await caller.waitFor('Press (Enter) to continue:');
  }
  let typedAhead = true;
  try {
    await caller.waitFor('Do you need help?', 5000);
  } catch {
    typedAhead = false;
    caller.type('\r');
    await caller.waitFor('Do you need help?');
  }
  caller.type('\r');
  await caller.answer('Enter your first letter', 'f');
  await caller.answer('Enter your second letter', 'a');
  await caller.answer('Enter your third letter', 't');
  await caller.answer('Press (Enter) to continue:', '');
  await caller.answer('Q)  >  ', '2');
  await caller.waitFor('Enter your guess for Word 2  > ');
  caller.type('cats');
  // The fourth letter is refused with a bell, and what the refusal put on the screen is
  // rubbed out again.
  await caller.waitFor('\x07');
  await caller.waitFor('\b \b');
  const guessRow = caller.rows().find((r) => r.includes('guess for Word 2')) || '';
  caller.type('\r');
  await caller.answer('Press (Enter) to continue:', '');
  await caller.waitFor('You now have 500 points.');
  await caller.answer('Press (Enter) to continue:', '');
  await caller.answer('Would you like to play again ', 'n');
  await caller.answer('(y/N)', 'n');
  await caller.answer('Do you want to see the list of winners? (Y/n)', 'y');
  await caller.answer('Press (Enter) to continue:', '');
  await caller.answer('leave the Author or Sysop a comment? (y/N)', 'n');
  await caller.answer('Press (Enter) to continue:', '');
  await caller.waitFor('Thank you for playing');
  await caller.waitClosed();
  return { guessRow, typedAhead };
}

const ALLOWED = /^[\x20-\x7e░]*$/;

async function main() {
  const serve = via === 'serve';
  // Over serve, a UTF-8 caller answers the negotiation and ends a line with CR LF; a code
  // page 437 caller refuses every option and sends the telnet standard's CR NUL.
  const caller = new Caller({
    charset,
    telnet: serve ? (charset === 'utf-8' ? 'answer' : 'refuse') : null,
    enter: serve ? (charset === 'utf-8' ? '\r\n' : '\r\0') : '\r',
  });
  const port = await freePort();
  const name = 'Tess Tester';
  let run, game;
  try {
    run = await ({ serve: viaServe, relay: viaRelay, host: viaTranslatingHost })[via](caller, port);
    game = await playGame(caller, name);
    await run.finished();
  } catch (e) {
    check('the game plays through', false, e.message);
  }
  const report = await caller.report();
  caller.close();

  if (game) {
    const list = players(path.join(run.demo, 'door/rz.usr'));
    const me = list.find((p) => p.name === name);
    check('nothing typed was lost', me && me.points === 500,
      `rz.usr holds ${JSON.stringify(list)}, not ${name} with 500 points`);
    check('a key typed ahead is kept', game.typedAhead, 'the Enter typed before the door started did not pass the title');
    check('a refused key leaves the prompt', game.guessRow.includes('Enter your guess for Word 2  > cat'),
      `the guess row reads "${game.guessRow}"`);
  }
  check('the terminal is asked', caller.text.includes('\x1b[6n'), 'no cursor-position request came');
  const log = stderrFile && fs.existsSync(stderrFile) ? fs.readFileSync(stderrFile, 'latin1') : '';
  check('the door names the terminal it found', log.includes(`terminal ${doorCharset}`),
    `no "terminal ${doorCharset}" on the door's standard error`);
  if (caller.telnet === 'answer') {
    check('the door keeps the terminal type', log.includes(caller.terminalType),
      `no "${caller.terminalType}" on the door's standard error`);
  }
  report.screens.forEach((s, i) => {
    if (s.cursor) {
      check('every clear homes the cursor', s.cursor.row === 1 && s.cursor.col === 1,
        `screen ${i} starts at row ${s.cursor.row} column ${s.cursor.col}:\n${s.rows.join('\n')}`);
    }
    const bad = (s.rows || []).filter((r) => !ALLOWED.test(r));
    check('no screen shows stray characters', bad.length === 0,
      `screen ${i} has ${bad.map((r) => JSON.stringify(r)).join(', ')}`);
  });
  // The title screen, the first one drawn: over the relay the door's title alone, from the
  // top row; over serve below the server's name prompt.
  const title = fs.readFileSync(path.join(srcDir, 'demo/door/rz.scr'), 'latin1').split('\r\n').map((l) => l.trimEnd());
  const first = report.screens[0].rows || [];
  const artAt = first.indexOf(title[1]);
  const shown = first.slice(artAt, artAt + title.length - 2);
  const placed = serve ? artAt > 0 : artAt === 1 && first[0] === '';
  check('the title stands as its file has it', placed && shown.join('\n') === title.slice(1, shown.length + 1).join('\n'),
    `the first screen:\n${first.join('\n')}`);
  const clue = report.screens.find((s) => s.rows && s.rows.some((r) => r.includes('Here is the Clue')));
  check('the clue screen is drawn from the top', clue && clue.rows[0] === ' '.repeat(30) + 'Rhymaze Version 1.9',
    clue ? `its first rows:\n${clue.rows.slice(0, 6).join('\n')}` : 'no clue screen');
  check('box characters are their glyphs',
    report.screens.some((s) => s.rows && s.rows.some((r) => r.includes('░'.repeat(72)))),
    'no row of 72 shade characters on the winners\' screen');
  const ff = run && run.doorFF ? run.doorFF() : report.rawFF;
  if (!serve) check('no negotiation byte', ff === 0, `${ff} bytes 255 reached the raw relay`);

  const failures = verdict();
  if (failures.length || process.env.RZ_E2E_TRACE) {
    console.log(`FAILED (${via}, ${charset}):\n- ${failures.join('\n- ')}`);
    console.log(caller.tail(3000));
    if (stderrFile && fs.existsSync(stderrFile)) console.log(`--- ${stderrFile} ---\n${fs.readFileSync(stderrFile, 'latin1')}`);
    report.screens.forEach((s, i) => console.log(`--- screen ${i} (cursor ${JSON.stringify(s.cursor)}) ---\n${(s.rows || []).join('\n')}`));
  } else {
    console.log(`passed: a whole game on a ${charset} terminal over ${via}, ${report.screens.length} screens checked`);
  }
  return failures.length ? 1 : 0;
}

let code = 1;
const deadline = setTimeout(async () => {
  console.log('FAILED: the test ran out of its time');
  await stopAll();
  fs.rmSync(tmp, { recursive: true, force: true });
  process.exit(1);
}, 100000);
main()
  .then((c) => { code = c; }, (e) => { console.log(`FAILED: ${e.stack}`); })
  .finally(async () => {
    clearTimeout(deadline);
    await stopAll();
    fs.rmSync(tmp, { recursive: true, force: true });
    process.exit(code);
  });
