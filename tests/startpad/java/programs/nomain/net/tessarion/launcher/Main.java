package net.tessarion.launcher;

// A launcher class without an entry point.
public class Main {
  public static void run(String[] args) {}
}
