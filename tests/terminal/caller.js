// The caller's terminal for the end-to-end tests: a TCP connection fed into a headless
// terminal emulator, whose own answers (a cursor-position report, for one) go back on the
// line. It speaks UTF-8, or code page 437 as an 8-bit terminal does (bytes decoded to
// Unicode before the emulator sees them, keys encoded back), and on request a simple
// telnet client's part. It keeps every screen as drawn before the next clear, the cursor
// right after each clear, and counts what no screen should show.
'use strict';

const net = require('net');
const { Terminal } = require('@xterm/headless');

// Code page 437 from 0x80 up; below that the bytes are ASCII and controls.
const CP437_HIGH =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
const CP437_OF = new Map([...CP437_HIGH].map((ch, i) => [ch, 0x80 + i]));

const IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
const BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;

const COLS = 80, ROWS = 25;

class Caller {
  // charset: 'utf-8' or 'cp437'. telnet: null (plain bytes), 'answer' (a simple client:
  // binary, suppress-go-ahead, the server's echo, its terminal type and window size) or
  // 'refuse' (every option refused). enter: what the Enter key sends.
  constructor({ charset, telnet = null, enter = '\r', terminalType = 'xterm-256color' }) {
    this.charset = charset;
    this.telnet = telnet;
    this.enter = enter;
    this.terminalType = terminalType;
    this.term = new Terminal({ cols: COLS, rows: ROWS, allowProposedApi: true });
    this.decoder = new TextDecoder('utf-8');
    this.text = '';          // everything decoded, telnet removed
    this.mark = 0;           // waits look from here on
    this.pending = '';       // decoded text not yet given to the emulator
    this.flushTimer = null;
    this.screens = [];       // { cursor: {row, col}, rows: [...] } per clear, the last one open
    this.rawFF = 0;          // byte 255 received without telnet
    this.telnetCommands = 0; // telnet commands received
    this.telnetState = 0;    // parser state across reads
    this.sub = [];           // subnegotiation bytes
    this.sent = [];          // what the caller sent, for the report
    this.closed = false;
    this.waiters = [];
    this.term.onData((d) => this.send(this.encode(d)));
  }

  // Connects, retrying while the server is not yet listening.
  async connect(port, timeoutMs = 15000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      try {
        await new Promise((resolve, reject) => {
          const s = net.connect(port, '127.0.0.1');
          s.once('connect', () => { this.socket = s; resolve(); });
          s.once('error', reject);
        });
        break;
      } catch (e) {
        if (Date.now() > until) throw new Error(`no server on port ${port}: ${e.message}`);
        await new Promise((r) => setTimeout(r, 100));
      }
    }
    this.socket.setNoDelay(true);
    this.socket.on('data', (b) => this.receive(b));
    this.socket.on('error', () => {});
    this.socket.on('close', () => { this.closed = true; this.flush(); this.wake(); });
  }

  encode(s) {
    if (this.charset === 'utf-8') return Buffer.from(s, 'utf8');
    const out = [];
    for (const ch of s) {
      const c = ch.codePointAt(0);
      out.push(c < 0x80 ? c : (CP437_OF.get(ch) ?? 0x3f));
    }
    return Buffer.from(out);
  }

  decode(bytes) {
    if (this.charset === 'utf-8') return this.decoder.decode(bytes, { stream: true });
    let s = '';
    for (const b of bytes) s += b < 0x80 ? String.fromCharCode(b) : CP437_HIGH[b - 0x80];
    return s;
  }

  send(bytes) {
    if (this.closed || !this.socket) return;
    if (this.telnet) {
      const out = [];
      for (const b of bytes) { out.push(b); if (b === IAC) out.push(IAC); }
      bytes = Buffer.from(out);
    }
    this.sent.push(bytes);
    this.socket.write(bytes);
  }
  sendTelnet(bytes) { if (!this.closed) this.socket.write(Buffer.from(bytes)); }

  // Keys as typed; '\r' in them is the Enter key.
  type(keys) { this.send(this.encode(keys.replace(/\r/g, this.enter))); }

  // The telnet client: takes commands out of the bytes and answers them.
  untelnet(b) {
    if (!this.telnet) {
      for (const x of b) if (x === IAC) this.rawFF++;
      return b;
    }
    const data = [];
    for (const x of b) {
      switch (this.telnetState) {
        case 0:
          if (x === IAC) this.telnetState = 1; else data.push(x);
          break;
        case 1:
          if (x === IAC) { data.push(IAC); this.telnetState = 0; }
          else if (x >= WILL && x <= DONT) { this.verb = x; this.telnetState = 2; }
          else if (x === SB) { this.sub = []; this.telnetState = 3; }
          else { this.telnetCommands++; this.telnetState = 0; }
          break;
        case 2:
          this.telnetCommands++;
          this.negotiate(this.verb, x);
          this.telnetState = 0;
          break;
        case 3:
          if (x === IAC) this.telnetState = 4; else this.sub.push(x);
          break;
        case 4:
          if (x === SE) { this.telnetCommands++; this.subnegotiation(this.sub); this.telnetState = 0; }
          else { this.sub.push(x); this.telnetState = 3; }
          break;
      }
    }
    return Buffer.from(data);
  }

  negotiate(verb, option) {
    const answering = this.telnet === 'answer';
    if (verb === DO) {
      const yes = answering && [BINARY, SGA, TTYPE, NAWS].includes(option);
      this.sendTelnet([IAC, yes ? WILL : WONT, option]);
      if (yes && option === NAWS) this.sendTelnet([IAC, SB, NAWS, 0, COLS, 0, ROWS, IAC, SE]);
    } else if (verb === WILL) {
      const yes = answering && [BINARY, SGA, ECHO].includes(option);
      this.sendTelnet([IAC, yes ? DO : DONT, option]);
    }
  }

  subnegotiation(sub) {
    if (this.telnet === 'answer' && sub[0] === TTYPE && sub[1] === 1) {
      this.sendTelnet([IAC, SB, TTYPE, 0, ...Buffer.from(this.terminalType), IAC, SE]);
    }
  }

  receive(b) {
    const s = this.decode(this.untelnet(b));
    this.text += s;
    this.pending += s;
    this.flush(false);
    this.wake();
  }

  // Gives the emulator what has arrived, screen by screen: the screen before each clear is
  // kept, and the cursor is read after the clear and the colour and home sequences that
  // directly follow it (a move to anywhere else is the screen's own). A tail that may be the start of a clear waits for more (briefly).
  flush(final = true) {
    clearTimeout(this.flushTimer);
    for (;;) {
      const at = this.pending.indexOf('\x1b[2J');
      if (at < 0) break;
      let end = at + 4;
      const follow = /^\x1b\[(?:[0-9;]*m|(?:1?;?1?)[Hf])/;  // colours and the home position
      for (let m; (m = follow.exec(this.pending.slice(end))); ) end += m[0].length;
      const rest = this.pending.slice(end);
      if (!final && /^\x1b(\[[0-9;]*)?$/.test(rest)) {
        // The clear's own sequences may go on in the next read.
        this.term.write(this.pending.slice(0, at));
        this.pending = this.pending.slice(at);
        this.flushTimer = setTimeout(() => this.flush(true), 50);
        return;
      }
      this.term.write(this.pending.slice(0, at), () => this.keepScreen());
      this.term.write(this.pending.slice(at, end), () => this.startScreen());
      this.pending = rest;
    }
    let keep = 0;
    if (!final) {
      const tail = this.pending.slice(-5);
      for (let n = Math.min(tail.length, 4); n > 0; n--) {
        if ('\x1b[2J'.startsWith(tail.slice(-n))) { keep = n; break; }
      }
    }
    this.term.write(this.pending.slice(0, this.pending.length - keep));
    this.pending = this.pending.slice(this.pending.length - keep);
    if (this.pending) this.flushTimer = setTimeout(() => this.flush(true), 50);
  }

  rows() {
    const buf = this.term.buffer.active;
    const out = [];
    for (let i = 0; i < ROWS; i++) out.push(buf.getLine(buf.viewportY + i).translateToString(true).trimEnd());
    return out;
  }
  cursor() {
    const buf = this.term.buffer.active;
    return { row: buf.cursorY + 1, col: buf.cursorX + 1 };
  }
  keepScreen() {
    if (this.screens.length) this.screens[this.screens.length - 1].rows = this.rows();
    else this.screens.push({ cursor: null, rows: this.rows() });  // what came before the first clear
  }
  startScreen() { this.screens.push({ cursor: this.cursor(), rows: null }); }

  // Resolves once the emulator has taken in everything given to it.
  settled() { return new Promise((r) => this.term.write('', r)); }

  wake() { for (const w of this.waiters.splice(0)) w(); }

  // Waits for `what` (text) in what arrived after the last wait; moves past it.
  async waitFor(what, timeoutMs = 15000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const at = this.text.indexOf(what, this.mark);
      if (at >= 0) {
        this.mark = at + what.length;
        await this.settled();
        return;
      }
      if (this.closed) throw new Error(`the line closed before "${what}"\n${this.tail()}`);
      const left = until - Date.now();
      if (left <= 0) throw new Error(`no "${what}" within ${timeoutMs} ms\n${this.tail()}`);
      await new Promise((r) => {
        const t = setTimeout(r, left);
        this.waiters.push(() => { clearTimeout(t); r(); });
      });
    }
  }

  async answer(prompt, keys) {
    await this.waitFor(prompt);
    this.type(keys + '\r');
  }

  // Waits until the other end closes the line.
  async waitClosed(timeoutMs = 15000) {
    const until = Date.now() + timeoutMs;
    while (!this.closed) {
      const left = until - Date.now();
      if (left <= 0) throw new Error(`the line stayed open\n${this.tail()}`);
      await new Promise((r) => {
        const t = setTimeout(r, left);
        this.waiters.push(() => { clearTimeout(t); r(); });
      });
    }
    await this.settled();
  }

  // Every screen drawn, the last one as it stands now.
  async report() {
    this.flush(true);
    await this.settled();
    const screens = this.screens.map((s) => ({ ...s }));
    const last = this.rows();
    if (screens.length) screens[screens.length - 1].rows = last;
    else screens.push({ cursor: null, rows: last });
    return { screens, rawFF: this.rawFF, telnetCommands: this.telnetCommands };
  }

  close() {
    clearTimeout(this.flushTimer);
    if (this.socket) this.socket.destroy();
    this.closed = true;
  }

  // The end of what arrived, for failure messages.
  tail(n = 1200) {
    const t = this.text.slice(-n).replace(/\x1b/g, '<ESC>').replace(/\r/g, '<CR>');
    return `--- the caller's line (tail) ---\n${t}\n--- the screen ---\n${this.rows().join('\n')}`;
  }
}

module.exports = { Caller, CP437_HIGH };
