// A stand-in for the game, for tests that start a real Java process.
//
// Usage: java -cp <classes dir> TestGame [command...]
// Commands run from left to right; output goes to standard output unless noted.
//   --print-args          one line "arg[<i>]=<argument>" per argument of the whole command line
//   --print-cwd           the line "cwd=<working directory>"
//   --print-env NAME      the line "env[NAME]=<value>" ("env[NAME] unset" when missing)
//   --print-pid           the line "pid=<process id>"
//   --line TEXT           TEXT and a line feed
//   --text TEXT           TEXT without a line feed
//   --stderr TEXT         TEXT and a line feed on standard error
//   --lines N             N plain lines "line <i>", i from 1
//   --xml N               N log4j XML events: message "event <i>" in CDATA, logger "test.Game",
//                         thread "main", timestamp 1500000000000 + i, levels INFO, WARN,
//                         ERROR, DEBUG, FATAL in turn
//   --throwable           later events carry a throwable (two lines, in CDATA)
//   --pieces K            later output is written in pieces of K bytes, each flushed alone
//   --delay MS            sleep MS milliseconds after each piece (with --pieces)
//   --crash-report PATH   write a crash report to PATH and print the crash header naming it
//   --hard-crash PATH     write a report to PATH and print the two-line hard crash header
//   --sleep MS            sleep MS milliseconds
//   --orphan S            leave a "sleep S" running that holds standard output open
//   --exit CODE           flush and exit with CODE (the default end is exit 0)
//   --signal NAME         flush and die by the signal NAME (KILL, TERM, SEGV, ...)
// Without --pieces the output is buffered, so large counts run as fast as the pipe allows.
import java.io.BufferedOutputStream;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;

public final class TestGame {
  static final String CRASH_HEADER = "#@!@# Game crashed! Crash report saved to: #@!@# ";
  static final String HARD_CRASH_HEADER =
      "# An error report file with more information is saved as:\n# ";
  static final String[] LEVELS = {"INFO", "WARN", "ERROR", "DEBUG", "FATAL"};

  private final OutputStream out =
      new BufferedOutputStream(new FileOutputStream(FileDescriptor.out), 1 << 16);
  private int pieceSize = 0;
  private long delayMs = 0;
  private boolean throwable = false;

  public static void main(String[] args) throws Exception {
    new TestGame().run(args);
  }

  private void run(String[] args) throws Exception {
    for (int i = 0; i < args.length; ++i) {
      String command = args[i];
      switch (command) {
        case "--print-args":
          for (int a = 0; a < args.length; ++a) write("arg[" + a + "]=" + args[a] + "\n");
          break;
        case "--print-cwd":
          write("cwd=" + Paths.get("").toAbsolutePath() + "\n");
          break;
        case "--print-env": {
          String name = args[++i];
          String value = System.getenv(name);
          write(value == null ? "env[" + name + "] unset\n" : "env[" + name + "]=" + value + "\n");
          break;
        }
        case "--print-pid":
          write("pid=" + ProcessHandle.current().pid() + "\n");
          break;
        case "--orphan":
          out.flush();
          new ProcessBuilder("sleep", args[++i])
              .redirectOutput(ProcessBuilder.Redirect.INHERIT)
              .redirectError(ProcessBuilder.Redirect.DISCARD)
              .start();
          break;
        case "--line":
          write(args[++i] + "\n");
          break;
        case "--text":
          write(args[++i]);
          break;
        case "--stderr":
          System.err.println(args[++i]);
          System.err.flush();
          break;
        case "--lines": {
          int count = Integer.parseInt(args[++i]);
          for (int n = 1; n <= count; ++n) write("line " + n + "\n");
          break;
        }
        case "--xml": {
          int count = Integer.parseInt(args[++i]);
          for (int n = 1; n <= count; ++n) write(event(n));
          break;
        }
        case "--throwable":
          throwable = true;
          break;
        case "--pieces":
          out.flush();
          pieceSize = Integer.parseInt(args[++i]);
          break;
        case "--delay":
          delayMs = Long.parseLong(args[++i]);
          break;
        case "--crash-report": {
          String path = args[++i];
          writeReport(path);
          write(CRASH_HEADER + path + "\n");
          break;
        }
        case "--hard-crash": {
          String path = args[++i];
          writeReport(path);
          write(HARD_CRASH_HEADER + path + "\n");
          break;
        }
        case "--sleep":
          out.flush();
          Thread.sleep(Long.parseLong(args[++i]));
          break;
        case "--exit":
          out.flush();
          System.exit(Integer.parseInt(args[++i]));
          break;
        case "--signal":
          out.flush();
          killSelf(args[++i]);
          break;
        default:
          // Arguments meant for --print-args only.
          break;
      }
    }
    out.flush();
  }

  private String event(int n) {
    StringBuilder text = new StringBuilder();
    text.append("<log4j:Event logger=\"test.Game\" timestamp=\"")
        .append(1500000000000L + n)
        .append("\" level=\"")
        .append(LEVELS[(n - 1) % LEVELS.length])
        .append("\" thread=\"main\">\r\n")
        .append("  <log4j:Message><![CDATA[event ")
        .append(n)
        .append("]]></log4j:Message>\r\n");
    if (throwable) {
      text.append("  <log4j:Throwable><![CDATA[java.lang.IllegalStateException: boom ")
          .append(n)
          .append("\n\tat TestGame.run(TestGame.java:1)]]></log4j:Throwable>\r\n");
    }
    return text.append("</log4j:Event>\r\n").toString();
  }

  private void writeReport(String path) throws IOException {
    Files.write(Paths.get(path),
        ("---- Test Crash Report ----\n// Oops.\nDescription: exit on request\n")
            .getBytes(StandardCharsets.UTF_8));
  }

  private void write(String text) throws IOException, InterruptedException {
    byte[] bytes = text.getBytes(StandardCharsets.UTF_8);
    if (pieceSize <= 0) {
      out.write(bytes);
      return;
    }
    for (int at = 0; at < bytes.length; at += pieceSize) {
      out.write(bytes, at, Math.min(pieceSize, bytes.length - at));
      out.flush();
      if (delayMs > 0) Thread.sleep(delayMs);
    }
  }

  private static void killSelf(String signal) throws Exception {
    long pid = ProcessHandle.current().pid();
    new ProcessBuilder("kill", "-s", signal, Long.toString(pid)).inheritIO().start().waitFor();
    Thread.sleep(10000);
    System.exit(99);
  }
}
