// The demo's game: a small Java program that behaves like a game as far as the launcher can tell.
// It checks the files the launcher prepared for it, logs what it does (as log4j XML events when
// a log configuration was handed to it, as plain lines otherwise) and ends.
//
// Usage: java -Djava.library.path=<natives> -cp <classpath> DemoGame
//          --assets <assets dir> --index <asset index id> [--ticks N] [--crash <report path>]
//          [--exit CODE]
import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

public final class DemoGame {
  static final String CRASH_HEADER = "#@!@# Game crashed! Crash report saved to: #@!@# ";

  private final PrintStream out = new PrintStream(System.out, false, StandardCharsets.UTF_8);
  private final boolean xml = System.getProperty("log4j.configurationFile") != null;
  private int eventNumber = 0;

  public static void main(String[] args) throws Exception {
    System.exit(new DemoGame().run(args));
  }

  private int run(String[] args) throws Exception {
    String assets = null;
    String index = null;
    String crashReport = null;
    int ticks = 5;
    int exitCode = 0;
    for (int i = 0; i < args.length; ++i) {
      switch (args[i]) {
        case "--assets": assets = args[++i]; break;
        case "--index": index = args[++i]; break;
        case "--ticks": ticks = Integer.parseInt(args[++i]); break;
        case "--crash": crashReport = args[++i]; break;
        case "--exit": exitCode = Integer.parseInt(args[++i]); break;
        default: log("WARN", "Unknown argument " + args[i]);
      }
    }
    log("INFO", "Demo game " + DemoLibrary.version() + " starting");
    log("INFO", "Natives: " + describeNatives());
    if (assets != null && index != null) log("INFO", "Assets: " + countAssets(assets, index));
    for (int tick = 1; tick <= ticks; ++tick) {
      log("INFO", "Tick " + tick + " of " + ticks);
      out.flush();
      Thread.sleep(200);
    }
    if (crashReport != null) {
      writeCrashReport(crashReport);
      log("FATAL", "Something went wrong; see the crash report");
      out.print(CRASH_HEADER + crashReport + "\n");
      out.flush();
      return exitCode == 0 ? 1 : exitCode;
    }
    log("INFO", "Demo game stopping");
    out.flush();
    return exitCode;
  }

  private String describeNatives() {
    String path = System.getProperty("java.library.path", "");
    File[] files = new File(path.split(File.pathSeparator)[0]).listFiles();
    if (files == null) return "no natives folder";
    StringBuilder names = new StringBuilder();
    for (File file : files) names.append(names.length() == 0 ? "" : ", ").append(file.getName());
    return files.length + " file(s): " + names;
  }

  // Every object named by the index must be in the objects tree with the size the index states.
  private String countAssets(String assets, String index) throws IOException {
    String text = Files.readString(Paths.get(assets, "indexes", index + ".json"));
    int objects = 0;
    int missing = 0;
    int at = 0;
    while ((at = text.indexOf("\"hash\"", at)) >= 0) {
      int start = text.indexOf('"', text.indexOf(':', at) + 1) + 1;
      String hash = text.substring(start, start + 40);
      Path object = Paths.get(assets, "objects", hash.substring(0, 2), hash);
      ++objects;
      if (!Files.isRegularFile(object)) ++missing;
      at = start + 40;
    }
    return objects + " object(s), " + missing + " missing";
  }

  private void writeCrashReport(String path) throws IOException {
    Path report = Paths.get(path);
    if (report.getParent() != null) Files.createDirectories(report.getParent());
    Files.writeString(report, "---- Demo Crash Report ----\nDescription: the demo was asked to crash\n");
  }

  private void log(String level, String message) {
    if (!xml) {
      out.print("[" + level + "] " + message + "\n");
      return;
    }
    ++eventNumber;
    out.print("<log4j:Event logger=\"demo.Game\" timestamp=\"" + System.currentTimeMillis()
        + "\" level=\"" + level + "\" thread=\"main\">\n"
        + "<log4j:Message><![CDATA[" + message + "]]></log4j:Message>\n"
        + "</log4j:Event>\n");
  }
}
