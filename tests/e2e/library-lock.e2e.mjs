// The library lock as an operator meets it, with the program started as a person starts it (no
// automation): when «orlenta.lock» in the data folder is a folder, a link that leads nowhere or
// another user's file, the program refuses to start with a notice on screen, touches neither the
// library nor where the link leads, and ends once the notice is closed. On a file system that takes
// no locks it warns on screen and opens. Screenshots (XWD) go to $ORLENTA_E2E_SHOTS.
import { execFileSync, spawn } from "node:child_process";
import { chownSync, existsSync, mkdirSync, readdirSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { expectEqual, runAll, test, waitFor } from "./harness.mjs";
import { root, tmp } from "./program.mjs";

const reportPath = process.argv[2] ?? path.join(root, "build/e2e-library-lock.json");
const shots = process.env.ORLENTA_E2E_SHOTS ?? path.join(tmp, "shots");
mkdirSync(shots, { recursive: true });
const started = [];

// Makes every flock of the program fail with ENOLCK, as a network folder without a lock service
// does, then runs it (x86-64 system call numbers).
const withoutLocks = [
  "python3",
  "-c",
  `import ctypes, os, struct, sys
libc = ctypes.CDLL(None, use_errno=True)
ENOLCK, SYS_FLOCK = 37, 73
code = struct.pack("HBBI" * 4, 0x20, 0, 0, 0, 0x15, 0, 1, SYS_FLOCK, 0x06, 0, 0, 0x00050000 | ENOLCK, 0x06, 0, 0, 0x7FFF0000)
buffer = ctypes.create_string_buffer(code)
class Program(ctypes.Structure):
    _fields_ = [("len", ctypes.c_ushort), ("filter", ctypes.c_void_p)]
program = Program(4, ctypes.addressof(buffer))
if libc.prctl(38, 1, 0, 0, 0) or libc.prctl(22, 2, ctypes.byref(program)):
    sys.exit("seccomp: " + os.strerror(ctypes.get_errno()))
os.execv(sys.argv[1], sys.argv[1:])`,
];

// Starts the program on a data folder of its own, prepared by `prepare`.
function startOn(name, prepare, launcher = []) {
  const home = path.join(tmp, name);
  const data = path.join(home, "com.tamrisk.orlenta");
  mkdirSync(data, { recursive: true });
  prepare(data);
  const env = { ...process.env, XDG_DATA_HOME: home, ORLENTA_TEST_UPDATE_ENDPOINT: "https://127.0.0.1:9/latest.json" };
  const [command, ...args] = [...launcher, process.env.ORLENTA_BIN];
  const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  started.push(child);
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const ended = new Promise((resolve) => child.on("exit", (code, signal) => resolve(code ?? signal)));
  return { data, child, ended, output: () => output };
}

// The notice the program shows before any window of its own, focused; kept as a screenshot.
async function notice(program, name) {
  const id = await waitFor(() => {
    const ids = execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(program.child.pid), "--name", "^Orlenta$"], {
      encoding: "utf8",
      timeout: 5000,
    }).trim();
    return ids ? ids.split("\n").at(-1) : null;
  }, "the notice").catch((error) => {
    throw new Error(`${error.message}; output: ${program.output()}`);
  });
  execFileSync("xdotool", ["windowfocus", "--sync", id], { timeout: 5000 });
  // Kept once drawn: a window just mapped is still black.
  const image = await waitFor(() => {
    const taken = execFileSync("xwd", ["-id", id, "-silent"], { maxBuffer: 64 * 1024 * 1024 });
    const pixels = taken.subarray(taken.readUInt32BE(0) + taken.readUInt32BE(19 * 4) * 12);
    return pixels.some((byte) => byte !== 0) ? taken : null;
  }, "the notice drawn");
  writeFileSync(path.join(shots, `library-lock-${name}.xwd`), image);
  return id;
}

const refusals = [
  ["a folder", "folder", (lock) => mkdirSync(lock), "es una carpeta"],
  ["a link that leads nowhere", "link", (lock) => symlinkSync(path.join(tmp, "afuera", "orlenta.lock"), lock), "es un enlace"],
];
if (process.getuid?.() === 0)
  refusals.push(["another user's file", "owner", (lock) => {
    writeFileSync(lock, "");
    chownSync(lock, 65534, 65534);
  }, "pertenece a otro usuario"]);

for (const [what, name, make, reason] of refusals)
  test(`«orlenta.lock» made ${what} refuses the start with a notice, and nothing is written`, async () => {
    mkdirSync(path.join(tmp, "afuera"), { recursive: true });
    const program = startOn(`data-${name}`, (data) => make(path.join(data, "orlenta.lock")));
    await notice(program, name);
    if (!program.output().includes(`«orlenta.lock» ${reason}`)) throw new Error(`output: ${program.output()}`);
    // The program waits on the notice, and has made nothing of a library meanwhile.
    expectEqual(program.child.exitCode, null, "still showing the notice");
    expectEqual(readdirSync(program.data), ["orlenta.lock"], "the data folder");
    expectEqual(existsSync(path.join(tmp, "afuera", "orlenta.lock")), false, "a file where the link leads");
    execFileSync("xdotool", ["key", "Return"], { timeout: 5000 });
    expectEqual(await program.ended, 1, "exit code once the notice is closed");
  });

if (process.arch === "x64")
  test("a data folder that takes no locks warns on screen, then the program opens", async () => {
    const program = startOn("data-nolocks", () => {}, withoutLocks);
    await notice(program, "unsupported");
    if (!program.output().includes("la carpeta de datos no admite bloqueos")) throw new Error(`output: ${program.output()}`);
    execFileSync("xdotool", ["key", "Return"], { timeout: 5000 });
    await waitFor(() => / iniciado\n/.test(program.output()), `the start line; output: ${program.output()}`, 30000);
    expectEqual(program.child.exitCode, null, "still running");
    program.child.kill("SIGTERM");
    await program.ended;
  });

async function after() {
  for (const child of started) if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
}

const ok = await runAll(reportPath, { after, file: "tests/e2e/library-lock.e2e.mjs" });
process.exit(ok ? 0 : 1);
