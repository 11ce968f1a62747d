package net.tessarion.launcher;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;

// A stand-in launcher: writes its arguments into the working directory, and leaves a
// non-daemon thread behind that writes a second file after main has returned.
public class Main {
  public static void main(String[] args) throws Exception {
    Files.write(Paths.get("java_arguments.txt"), Arrays.asList(args), StandardCharsets.UTF_8);
    Thread straggler = new Thread(() -> {
      try {
        Thread.sleep(200);
        Files.write(Paths.get("straggler_done.txt"), "done".getBytes(StandardCharsets.UTF_8));
      } catch (Exception e) {
        throw new RuntimeException(e);
      }
    });
    straggler.start();
  }
}
